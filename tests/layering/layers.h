// The repository's header walls: which folder's files may include which.
//
// Every file of the tree belongs to one layer, by its path from the root;
// a file may include its own layer and the layers below it:
//
//   platform headers (public/tier0, public/vstdlib)
//     <- tier1 <- public (engine/, game/) <- game_shared
//     <- server/core <- the other server folders
//     <- client/core <- the other client folders   (beside the server)
//
// and besides that:
//   - the server and client libraries never include each other;
//   - host/ (the engine stand-in) includes only public/, game_shared/, tier1/
//     and the platform headers, and so does the host tests' fake server
//     library (tests/host/fakeserver/), which stands in for a game library;
//   - inside host/, every file sits in a folder by responsibility (core/,
//     world/, net/, physics/, sound/, studiomodel/, render/, vgui/, input/);
//     host/core may include every host folder, the others include their own
//     folder and host/core, and a sideways include between two other folders
//     is a finding unless it is one of the few that host/README.md names;
//   - shaders/ (the shader library) includes only public/, tier1/, the
//     platform headers and itself: it is a plug-in of the engine and knows
//     neither game library nor the host;
//   - platform/ (the stand-in's own tier0 and vstdlib) includes the platform
//     headers, tier1/ and public/;
//   - a header under server/core (client/core) includes no other server
//     (client) folder; a source there may, since the core starts and calls
//     the later subsystems;
//   - tier1 sources may include public/ (the engine interfaces they call);
//     tier1 headers may not;
//   - tests/, bench/ and fuzz/ may include anything;
//   - game_shared reaches the library it is compiled into only through a
//     per-library header named without a folder (#include "sharedplayer.h"):
//     each library keeps its own copy in its include folder
//     (server/shared_include/, client/shared_include/), which belongs to that
//     library's layer; a game_shared file may include those copies and
//     nothing else of the libraries, and names them without a folder so that
//     each library's compilation finds its own.
// A file in no layer (a new top-level folder) is itself a finding, so that
// new code never escapes the check unnoticed.
//
// Beside the walls, the check keeps one definition for every constant the
// libraries share: a macro or namespace-scope constant name is defined in at
// most one header of client/, server/, game_shared/, public/, panels/ and
// tier1/, and no source file outside tests/, bench/ and fuzz/ defines a
// macro or namespace-scope constant under a name that one of those headers
// defines (it includes the header and uses it). A name defined twice in one header (under #if and #else) counts
// once.
//
// And a source's private constant whose integer value and name restate a
// shared constant, macro or enumerator (the value equal, the name saying the
// same, SaysTheSame) is a finding too: the private copy would drift from the
// one it copies. The check can only see integers it can compute.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace layering
{
enum class Layer
{
	PlatformHeaders,
	Platform,
	Tier1,
	Public,
	GameShared,
	ServerCore,
	Server,
	ClientCore,
	Client,
	Host,
	Shaders,
	FakeServer,
	Free,
	None,
};

// The layer of a file by its path from the repository root ('/' separated).
Layer LayerOf(const std::string &path);
// The layer's name as the findings print it.
const char *LayerName(Layer layer);

// Whether the path names a source (.cpp, .cc, .c) rather than a header.
bool IsSource(const std::string &path);
// Whether the path names a file the check reads (sources and headers).
bool IsCodeFile(const std::string &path);

// Whether the path is one of the libraries' headers for shared sources.
bool IsLibraryHeader(const std::string &path);
// The files a folder-less include name can mean as a per-library header:
// from game_shared every library's copy, from a server (client) file the
// server's (client's) own; none from elsewhere. Paths from the root, whether
// or not they exist.
std::vector<std::string> LibraryHeaderPaths(const std::string &from, const std::string &name);

// The host folder of a path ("net" for host/net/loopback.h), "" outside one.
std::string HostFolderOf(const std::string &path);

// Why `from` may not include `to` (both paths from the root), or "" when the
// edge is allowed.
std::string ForbiddenReason(const std::string &from, const std::string &to);

// A name a file defines: a macro (#define NAME, with or without parameters)
// or a constant at namespace scope (const or constexpr, in any namespace,
// named or anonymous, outside classes, functions and enumerations), with the
// line it is defined on. Declarations without a value (extern const int X;)
// define nothing. `value` is the text that gives the value (a macro's
// replacement, a constant's initializer after '='), trimmed; empty for a
// macro with parameters and for a braced value.
struct Definition
{
	std::string name;
	int line;
	bool macro;
	std::string value;
};

// The definitions of a file's text, in the order they appear. Comments,
// string and character literals are read as blanks.
std::vector<Definition> ReadDefinitions(const std::string &text);

// The enumerators of a file's unscoped enumerations (enum class ones are
// named through their type and left out), each with the text of its value:
// the written one, or the previous enumerator's plus one ("PREV + 1"; "0" for
// the first).
std::vector<Definition> ReadEnumerators(const std::string &text);

// The integer a value's text computes, from integer literals (decimal, hex,
// octal, with digit separators and u/l suffixes), names of `known` integers,
// parentheses and the operators | & ^ + - * << >> ~; nothing for any other
// text (a float, a string, a call, a cast).
std::optional<long long> IntegerValue(const std::string &value, const std::map<std::string, long long> &known);

// Whether a private constant's name says what a shared name says: at least
// two words of the shared name (split at '_'), and all of them but at most
// one, each begin a word of the private name (split at '_' and where a lower-
// case letter or digit meets an upper-case one, a leading 'k', 's' or 'g'
// prefix dropped), compared without case. Words under three letters and words
// of amount or kind (max, count, size, type, flag, ...) say nothing of what a
// thing is and never match. kArmorCollisionGroup says COLLISION_GROUP_PLAYER;
// kFrictionChannel does not say CHAN_BODY (one word, abbreviated), which is
// where the check cannot see.
bool SaysTheSame(const std::string &privateName, const std::string &sharedName);

// Whether the one-definition rule covers the path's headers: those of
// client/, server/, game_shared/, public/, panels/ and tier1/.
bool HoldsSharedDefinitions(const std::string &path);
} // namespace layering
