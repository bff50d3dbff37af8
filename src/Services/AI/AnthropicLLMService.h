/*
 * Declares the script client that speaks to Anthropic's messages endpoint.
 */
#pragma once

#include "Services/AI/LLMService.h"

class AnthropicLLMService final : public LLMService
{
public:
    void generateScript(const ScriptRequest &request, QObject *context, Completion done) override;
};
