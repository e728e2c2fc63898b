#pragma once
// Colour directives of the kit's formatted print ("`bright white`") and the
// ANSI SGR codes that show a text attribute on the caller's terminal.
#include <cstdint>
#include <string>
#include <string_view>

namespace vs::doorkit {

// The attribute a directive's words give: grey on black to start, the first
// colour word the foreground, a second the background, BRIGHT high
// intensity, FLASHING blink; case-insensitive, other words ignored.
std::uint8_t DirectiveAttribute(std::string_view words);

// "\x1b[0;1;5;37;40m" style: reset, intensity, blink, foreground, background.
std::string AnsiSgr(std::uint8_t attribute);

// Splits formatted text into plain pieces and directives. For each plain
// piece text(piece) is called, for each directive colour(attribute). A
// backquote without a partner is plain text.
template <typename TextFn, typename ColourFn>
void WalkDirectives(std::string_view text, TextFn&& on_text, ColourFn&& on_colour) {
  while (!text.empty()) {
    const std::size_t open = text.find('`');
    const std::size_t close = open == std::string_view::npos ? open : text.find('`', open + 1);
    if (close == std::string_view::npos) {
      on_text(text);
      return;
    }
    if (open > 0) on_text(text.substr(0, open));
    on_colour(DirectiveAttribute(text.substr(open + 1, close - open - 1)));
    text.remove_prefix(close + 1);
  }
}

}  // namespace vs::doorkit
