#pragma once

#include <QString>

// An API key as the user pasted it, made safe to store and to send: the
// white space around it (spaces, tabs, line breaks) is dropped, and a key that
// still holds a control character anywhere is refused, so a key can never
// break a request header or be stored with an invisible character in it.
// Every place that stores or tests a key cleans it here first.
struct CleanedApiKey {
    QString key;   // the cleaned key; empty when refused or when nothing was typed
    QString error; // why the key was refused, for the user; empty when accepted

    bool isAccepted() const { return error.isEmpty(); }
    bool isEmpty() const { return key.isEmpty(); }
};

CleanedApiKey cleanApiKey(const QString &input);
