// Names of elements (regions, interfaces, units, ...) as a reader tells
// whether two of them only look alike. Two names are look-alikes when they
// give the same LookAlikeKey, however their bytes differ: the editors and the
// imports refuse a name that is a look-alike of another element's name
// without being the same name, since a second "Region 1" that differs only
// in an invisible character is taken for the first by every reader of the
// case but never found by name.
#pragma once

#include <string>
#include <string_view>

// The key of a name (UTF-8 out): Unicode compatibility normalisation (NFKC:
// fullwidth letters, the no-break, narrow and ideographic spaces and the like
// become their plain forms), case folding, format characters (general
// category Cf: zero-width spaces, the byte order mark, soft hyphens, bidi
// marks) removed, the Cyrillic and Greek letters that look like Latin letters
// or digits mapped to those (by the Unicode confusables data), and blanks and
// tabs at either end dropped. Text that is not valid UTF-8 is read as
// Latin-1. An ASCII name keys as its lower case without the blanks around it.
std::string LookAlikeKey(std::string_view name);
