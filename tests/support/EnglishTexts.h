#pragma once

#include "core/i18n/LanguageFile.h"
#include "core/i18n/Texts.h"

#include <gtest/gtest.h>

#include <string>

// The program's messages in English, as the supplied language file words them; a test binary
// that checks messages installs them at its start (the window installs its own language).
inline void UseEnglishTexts() {
    const i18n::LanguageFile file(LUMORA_LANGUAGE_FILE);
    i18n::SetTexts([file](const std::string& key) { return file.Lookup("English", key); });
}

class EnglishTextsEnvironment : public testing::Environment {
public:
    void SetUp() override { UseEnglishTexts(); }
};
