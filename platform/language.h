#pragma once
// The player's language: tags as devices give them ("tr_TR.UTF-8", "tr-TR", "TR"), matched
// against the languages the game has words for.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// "tr_TR.UTF-8@euro" -> "tr-tr": lower case, '-' between subtags, no encoding or modifier.
// "C" and "POSIX" (no language chosen) and anything that is not a tag give "".
std::string normaliseLanguageTag(std::string_view tag);

// The language a POSIX system asks messages in: LC_ALL, else LC_MESSAGES, else LANG, the
// first one set and not empty. `getenv` stands in for the environment in tests.
std::string posixLanguage(const char* (*getenv)(const char*) = nullptr);

// The first of `preferred` (best first) that one of `available` serves, exactly or by its
// primary subtag ("tr-tr" is served by "tr", "pt" by "pt-br"); else `fallback`. Returns the
// entry of `available` as written.
std::string pickLanguage(const std::vector<std::string>& preferred,
                         const std::vector<std::string>& available, const std::string& fallback);

}  // namespace platform
