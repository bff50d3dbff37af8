#pragma once

#include <QString>

#include <optional>

// One text-to-speech voice of the catalog.
struct Voice {
    QString id;       // the service's voice id; the identity
    QString name;
    QString category; // "premade", "cloned", "generated", "professional" or any other text
    std::optional<QString> descriptionText;

    // The account's own voices: any category but "premade" (in any letter case).
    bool isCustom() const;
    // The second line of a voice row: the description, else the category's name.
    QString subtitle() const;

    friend bool operator==(const Voice &, const Voice &) = default;
};

size_t qHash(const Voice &voice, size_t seed = 0);
