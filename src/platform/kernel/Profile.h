// The profile-string (INI) functions with the Windows semantics the program relies on:
// case-insensitive (ASCII-only) section and key names, raw GBK values, CRLF on write, files
// and sections created on write, NULL value deletes a key and NULL key deletes a section.
// Parsed files are cached by resolved path and re-read when their modification time or size
// changes; writes update the cache and the file together. Thread-safe.
// File names are Windows-form paths (a bare name is relative to the current directory, i.e.
// the program folder). Lines starting with ';' are comments; where a section or key appears
// twice, the first one is read and written. A section or key name ends at a NUL byte (what
// follows it up to ']' or '=' is no part of it), for reading and writing alike. Copies never
// end inside a double-byte character.
#pragma once

#include "platform/kernel/WinBase.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Copies the value (blanks around it trimmed, one pair of surrounding quotes stripped) into
// buffer, at most size-1 bytes plus a zero; returns the number of bytes copied. With a NULL
// section it lists the section names, with a NULL key the keys of the section, each
// zero-terminated and the list ending with a second zero (truncated lists end with two zeros
// and return size-2). A missing key copies the default (NULL = ""), trimmed of trailing blanks.
DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                               DWORD size, LPCSTR fileName);
// The value read as a signed decimal integer (leading blanks and sign allowed, trailing junk
// ignored, clamped to the int range); the default only when the key is missing or its value is
// empty. A value that starts with no digits ("宋体", "-") reads as 0, as Windows reads it.
UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
// Writes key=value in the section, replacing an existing key in place and keeping the other
// lines, comments and order. NULL value deletes the key, NULL key deletes the section.
// The file is rewritten whole with CRLF line ends through files::AtomicReplace, so a failed
// write leaves the old file. A value keeps only its first line (a line break would let it
// write other keys). Names are written trimmed of blanks, as they are looked up. Returns FALSE
// with ERROR_INVALID_PARAMETER (file untouched) for a name that would not read back under the
// same name: one empty once trimmed or holding a line break; a section holding ']' other than
// as the second byte of a GBK character, or ending in a lone GBK lead byte (which would take
// the closing ']' as its second byte); a key holding '=' or starting with '[' or ';'. FALSE
// also when the file cannot be written or exists but cannot be read. Deleting from a missing
// file creates nothing and returns TRUE.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
// The raw lines of a section (including lines without '='; comments and blank lines left out)
// as a double-zero list; returns the bytes copied (size-2 when truncated).
DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR buffer, DWORD size, LPCSTR fileName);
// The section names as a double-zero list; returns the bytes copied (size-2 when truncated).
DWORD GetPrivateProfileSectionNamesA(LPSTR buffer, DWORD size, LPCSTR fileName);
// Replaces the whole content of a section with the given double-zero list of lines (created
// at the end of the file when missing); NULL lines deletes the section. FALSE as above.
BOOL WritePrivateProfileSectionA(LPCSTR section, LPCSTR lines, LPCSTR fileName);

namespace zuvo::platform::profile {
// Drops every cached file (tests that rewrite INI files behind the platform's back).
void ClearCache();
// GetPrivateProfileStringA into a buffer of maxBytes + 1: the value (or `fallback`), at most
// maxBytes bytes of it.
std::string ReadText(LPCSTR section, LPCSTR key, LPCSTR fallback, LPCSTR fileName, std::size_t maxBytes);

// The value to write so that the reader gives back exactly `value`: the reader trims blanks
// around a value and takes one pair of matching quotes off it, so a value that would lose
// either is written inside double quotes. (A line break or a NUL byte cannot be written.)
std::string QuoteValue(std::string_view value);

// The section names, each whole: unlike GetPrivateProfileSectionNamesA's list, an empty name
// (a section "[]") does not end it.
std::vector<std::string> SectionNames(LPCSTR fileName);
// The lines GetPrivateProfileSectionA lists (trimmed keys and other lines of the first section
// of that name), each whole: a NUL byte inside a line stays in it.
std::vector<std::string> SectionLines(LPCSTR section, LPCSTR fileName);

// Sets several keys of one section in one atomic replace of the file: each key's first line
// becomes "key=value" (its other lines in the section go, they were shadowed by it), a missing
// key is added at the end of the section, a missing section at the end of the file. Every
// other line stays byte for byte as it was, a NUL byte inside it included. Values are written
// as given up to a line break (quote them with QuoteValue). FALSE as WritePrivateProfileStringA.
using KeyValues = std::vector<std::pair<std::string, std::string>>;
BOOL WriteKeys(LPCSTR section, const KeyValues& keys, LPCSTR fileName);

// Settings of several sections that belong together, in one atomic replace of the file: each
// entry either sets its keys as WriteKeys does or, with `replace`, makes them the whole content
// of its section (as WritePrivateProfileSectionA). Entries apply in order. FALSE (file untouched)
// when any section or key name would not read back, or as WritePrivateProfileStringA.
struct SectionKeys {
  std::string section;
  KeyValues keys;
  bool replace = false;
};
BOOL WriteSections(const std::vector<SectionKeys>& sections, LPCSTR fileName);
}  // namespace zuvo::platform::profile
