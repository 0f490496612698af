#include "core/i18n/Texts.h"

#include <cerrno>
#include <memory>
#include <mutex>

namespace i18n {

namespace {

std::mutex textsMutex;
std::shared_ptr<const Translator> installed;

std::shared_ptr<const Translator> Installed() {
    const std::lock_guard lock(textsMutex);
    return installed;
}

} // namespace

void SetTexts(Translator texts) {
    auto next = texts ? std::make_shared<const Translator>(std::move(texts)) : nullptr;
    const std::lock_guard lock(textsMutex);
    installed = std::move(next);
}

std::string Text(const std::string& key, const std::vector<std::string>& names) {
    // A message is often made right before errno is read for its reason.
    struct KeepErrno {
        int saved = errno;
        ~KeepErrno() { errno = saved; }
    } keepErrno;
    const std::shared_ptr<const Translator> texts = Installed();
    std::string text = texts ? (*texts)(key) : std::string(kTranslationNotFound);
    if (text == kTranslationNotFound) {
        text = key;
        for (const std::string& name : names) {
            text += " " + name;
        }
        return text;
    }
    return Fill(std::move(text), names);
}

std::string Fill(std::string text, const std::vector<std::string>& names) {
    // One pass from left to right, so that a name holding "%2" is never filled in again and
    // %1 is never taken for the start of %10.
    std::string filled;
    filled.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '%' && at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9') {
            std::size_t end = at + 1;
            std::size_t number = 0;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9' &&
                   number * 10 + static_cast<std::size_t>(text[end] - '0') <= names.size()) {
                number = number * 10 + static_cast<std::size_t>(text[end] - '0');
                ++end;
            }
            if (number >= 1 && number <= names.size()) {
                filled += names[number - 1];
                at = end;
                continue;
            }
        }
        filled += text[at];
        ++at;
    }
    return filled;
}

} // namespace i18n
