/*
 * Declares an LLMService that takes a script request with a completion callback.
 */
#pragma once

#include "Services/LLMService.h"

class AnthropicLLMService final : public LLMService
{
public:
    void generateScript(const ScriptRequest &request, QObject *context, Completion done) override;
};
