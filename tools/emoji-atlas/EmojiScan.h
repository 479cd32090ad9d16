#pragma once
// Finds every emoji the game can be asked to draw: the "emoji:" pictures and the emoji inside
// texts of every template, and those in the string literals of the code. The emoji atlas tool
// bakes what it finds; a test checks that the atlas holds all of it.

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace emojiscan {

// Whether the game's text font (regular or bold) draws a character.
using TextCovers = std::function<bool(char32_t c, bool bold)>;

// Emoji sequence (UTF-8) -> the files that use it.
using Uses = std::map<std::string, std::set<std::string>>;

// The emoji sequences a text asks for, as the renderer splits it: an "emoji:" picture is one
// sequence whole; any other text gives each piece that the text font cannot draw, or that asks
// for emoji style (U+FE0F), with its joiners and modifiers.
std::vector<std::string> EmojiIn(std::string_view text, bool bold, const TextCovers& covers);

// Every string of a template (a text in a bold text component counts as bold). False, with the
// reason, when it is not JSON.
bool ScanTemplate(std::string_view json, const std::string& file, const TextCovers& covers,
                  Uses& uses, std::string& error);
// Every string literal of a C++ file, comments left out.
void ScanSource(std::string_view code, const std::string& file, const TextCovers& covers,
                Uses& uses);

// Templates (*.json) under `assets` and code (*.cpp, *.h) under `sources`, named by their
// path relative to each. Problems (unreadable files) are appended.
Uses ScanGame(const std::filesystem::path& assets, const std::filesystem::path& sources,
              const TextCovers& covers, std::vector<std::string>& problems);

// "U+1F431 U+200D U+2B1B": for messages, since terminals may not draw the emoji.
std::string CodePoints(std::string_view utf8);

}  // namespace emojiscan
