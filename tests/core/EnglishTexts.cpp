/*
 * Registers EnglishTextsEnvironment during static initialisation, so GoogleTest sets it up before
 * the first test.
 */
#include "support/EnglishTexts.h"

namespace {

// GoogleTest owns the object; nothing here may delete it.
[[maybe_unused]] testing::Environment* const englishTexts =
    testing::AddGlobalTestEnvironment(new EnglishTextsEnvironment);

} // namespace
