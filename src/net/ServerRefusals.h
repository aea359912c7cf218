// The texts the server refused: when a server error (reply type 2) answers a request for a news
// text, a note, an information text or an information index, the reply dispatch keeps the
// server's words here under the item's key and tells the views as it would of the arriving
// text, so that a view can say in its pane why nothing came instead of showing it blank. The
// arrival handlers never ask again, so a refusal is shown, not asked for in a loop.
//
// A refusal lasts until the same item is asked for again (the request operations forget it) or
// the next login. Process-wide, UI thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zuvo::net {

// Keys of the items a refusal can name. Codes and note names compare without regard to case.
std::string NewsTextKey(std::uint32_t newsId);
std::string NoteKey(const char* noteFileName);
// An information text by market, instrument code, kind and the byte offset asked for.
std::string InfoTextKey(int market, const char* code, int kind, std::uint32_t offset);
// An information index by market, instrument code and kind.
std::string InfoIndexKey(int market, const char* code, int kind);

// Keeps the server's text of a refusal (possibly empty: a server may refuse without a word).
void NoteRefusal(const std::string& key, std::string text);
// The server's text of the item's refusal; nothing when the item was not refused.
std::optional<std::string> FindRefusal(const std::string& key);
void ForgetRefusal(const std::string& key);
void ForgetRefusals();

}  // namespace zuvo::net
