// Texts by tag: a label may carry a tag (and arguments) instead of a fixed text, and the
// text it shows is looked up through the resolver the game installs, when it is read or
// drawn. Installing a resolver (or telling that its tables changed) bumps a generation
// counter; every tagged label looks its text up again on its next read, so a change of
// the tables reaches every label on screen. Holds no texts of its own.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace eng::strings {

// The text of a tag; without a resolver the tag itself.
using Resolver = std::function<std::string(const std::string& tag)>;
void SetResolver(Resolver r);
// The tables behind the resolver changed: every tagged label looks its text up again.
void Changed();
std::uint64_t Generation();

// The text of a tag, its placeholders {0} to {9} replaced by the arguments ("{{" is a
// brace; a placeholder without an argument is left as written).
std::string Lookup(const std::string& tag, const std::vector<std::string>& args = {});
// Replaces the placeholders of a text (as Lookup does).
std::string Format(const std::string& text, const std::vector<std::string>& args);

// A score as every label shows it: thousands grouped with commas ("1,231"), 0 as "0".
std::string Score(long long value);

}  // namespace eng::strings
