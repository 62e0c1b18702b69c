#include "layers.h"

#include <gtest/gtest.h>

namespace
{
struct EdgeCase
{
	const char *from;
	const char *to;
	bool allowed;
};

const EdgeCase kEdges[] = {
	// The platform headers stand alone.
	{"public/tier0/dbg.h", "public/tier0/platform.h", true},
	{"public/vstdlib/random.h", "public/tier0/platform.h", true},
	{"public/vstdlib/cvar.h", "public/engine/icvar.h", false},
	{"public/tier0/dbg.h", "tier1/utlvector.h", false},
	// The platform libraries implement them over tier1 and the interfaces.
	{"platform/vstdlib/cvar.cpp", "tier1/convar.h", true},
	{"platform/vstdlib/cvar.cpp", "public/engine/icvar.h", true},
	{"platform/tier0/dbg.cpp", "host/core/hostconsole.h", false},
	// tier1: its headers stay below public/, its sources may call interfaces.
	{"tier1/utlvector.h", "public/tier0/platform.h", true},
	{"tier1/keyvalues.h", "public/engine/ifilesystem.h", false},
	{"tier1/keyvalues_file.cpp", "public/engine/ifilesystem.h", true},
	{"tier1/keyvalues.cpp", "game_shared/player/usercmd.h", false},
	// public/ builds on tier1, never on what is above it.
	{"public/engine/icollideable.h", "tier1/vector.h", true},
	{"public/game/iservergamedll.h", "public/engine/edict.h", true},
	{"public/game/saverestoretypes.h", "game_shared/save/saverestore.h", false},
	{"public/engine/edict.h", "game_shared/player/usercmd.h", false},
	// game_shared is compiled into both libraries.
	{"game_shared/player/usercmd.cpp", "public/engine/edict.h", true},
	{"game_shared/player/usercmd.cpp", "server/core/entity/baseentity.h", false},
	{"game_shared/player/usercmd.h", "client/core/convaraccessor.h", false},
	// ... and reaches its library only through the library's own header for
	// shared sources, which may include that library.
	{"game_shared/movement/gamemovement.cpp", "server/shared_include/sharedplayer.h", true},
	{"game_shared/movement/gamemovement.h", "client/shared_include/sharedplayer.h", true},
	{"game_shared/movement/gamemovement.cpp", "server/player/baseplayer.h", false},
	{"game_shared/player/baseplayer_shared.cpp", "server/shared_include/sharedplayer.cpp", false},
	{"server/shared_include/sharedplayer.h", "server/player/baseplayer.h", true},
	{"server/shared_include/sharedplayer.h", "client/shared_include/sharedplayer.h", false},
	{"client/shared_include/sharedplayer.h", "server/player/baseplayer.h", false},
	// The server core: headers stay in the core, sources may call later folders.
	{"server/core/entity/baseentity.h", "game_shared/util/tracefilter.h", true},
	{"server/core/entity/baseentity.h", "server/player/baseplayer.h", false},
	{"server/core/entity/baseentity_bullets.cpp", "server/player/baseplayer.h", true},
	{"server/core/gameinterface.cpp", "host/core/enginehost.h", false},
	{"server/core/gameinterface.cpp", "client/core/convaraccessor.h", false},
	{"server/core/serverpanels.cpp", "panels/controls.h", true},
	{"server/core/serverpanels.cpp", "panels/panel.h", false},
	{"panels/controls.cpp", "client/core/convaraccessor.h", false},
	// Later server folders build on the core and on each other.
	{"server/player/baseplayer.h", "server/core/entity/baseentity.h", true},
	{"server/physics/physicshook.cpp", "server/effects/effectservices.h", true},
	{"server/player/baseplayer.cpp", "client/core/convaraccessor.h", false},
	{"server/nav/navmesh.cpp", "tests/support/spewcapture.h", false},
	// The client library mirrors the server library.
	{"client/core/convaraccessor.cpp", "tier1/convar.h", true},
	{"client/core/convaraccessor.h", "client/hud/hudelement.h", false},
	{"client/hud/hudelement.cpp", "client/core/convaraccessor.h", true},
	{"client/hud/hudelement.cpp", "server/core/entity/baseentity.h", false},
	// The host reaches the libraries only through public/.
	{"host/core/enginehost.cpp", "public/game/saverestoretypes.h", true},
	{"host/world/world.h", "game_shared/physics/collisionutils.h", true},
	{"host/core/enginehost.cpp", "server/core/entity/baseentity.h", false},
	{"host/core/enginehost.cpp", "client/core/convaraccessor.h", false},
	// Inside the host: the core includes every folder, the others their own
	// and the core, and sideways only where host/README.md says why.
	{"host/core/enginehost.h", "host/physics/physics.h", true},
	{"host/core/enginehost.cpp", "host/studiomodel/studiomodel.h", true},
	{"host/sound/hostsound.cpp", "host/core/journal.h", true},
	{"host/net/snapshotreader.h", "host/net/snapshotwriter.h", true},
	{"host/net/hostclients.cpp", "host/world/world.h", true},
	{"host/physics/physicscollision.cpp", "host/world/world.h", true},
	{"host/sound/hostsound.cpp", "host/net/loopback.h", false},
	{"host/world/tracer.cpp", "host/physics/physics.h", false},
	{"host/world/world.h", "host/net/sendtables.h", false},
	{"host/render/frame.cpp", "host/vgui/surface.h", false},
	// host/ itself holds folders: a code file of its own is in no layer.
	{"host/zyrhost.cpp", "public/engine/edict.h", false},
	{"tests/host/fakeserver/fakeserver.cpp", "public/game/saverestoretypes.h", true},
	{"tests/host/fakeserver/fakeserver.cpp", "server/core/save/datadesc.h", false},
	{"tests/host/fakeserver/fakeserver.cpp", "host/core/enginehost.h", false},
	// Tests, benchmarks and fuzz targets may include anything.
	{"tests/host/levels_test.cpp", "game_shared/save/saverestore.h", true},
	{"tests/server/core/think_test.cpp", "host/core/enginehost.h", true},
	{"bench/think.cpp", "tests/support/spewcapture.h", true},
	{"fuzz/saverestore.cpp", "game_shared/save/saverestore.h", true},
	// A folder outside every layer is a finding of its own.
	{"tools/gen.cpp", "tier1/utlvector.h", false},
	{"tier1/utlvector.h", "tools/gen.h", false},
};

TEST(Layers, EdgesFollowTheWalls)
{
	for (const EdgeCase &edge : kEdges)
	{
		const std::string reason = layering::ForbiddenReason(edge.from, edge.to);
		EXPECT_EQ(reason.empty(), edge.allowed) << edge.from << " -> " << edge.to << ": " << reason;
	}
}

TEST(Layers, FindingNamesTheEdgeAndTheRule)
{
	EXPECT_EQ(layering::ForbiddenReason("host/core/enginehost.cpp", "server/core/entity/baseentity.h"),
		"host -> server/core: the host includes only public/, game_shared/, tier1/ and the platform headers");
	EXPECT_EQ(layering::ForbiddenReason("host/sound/hostsound.cpp", "host/net/loopback.h"),
		"host/sound -> host/net: a host folder includes its own folder and host/core only (host/core includes "
		"every folder); a sideways include needs its reason in host/README.md and tests/layering/layers.cpp");
	EXPECT_EQ(layering::ForbiddenReason("server/core/entity/baseentity.h", "server/player/baseplayer.h"),
		"server/core -> server: a header under server/core includes no other server folder (the core sits below "
		"the subsystems), and the server library never includes the client library or the host");
}

TEST(Layers, FolderlessNamesMeanTheLibrariesHeadersForSharedSources)
{
	using Paths = std::vector<std::string>;
	EXPECT_EQ(layering::LibraryHeaderPaths("game_shared/movement/gamemovement.cpp", "sharedplayer.h"),
		(Paths{"server/shared_include/sharedplayer.h", "client/shared_include/sharedplayer.h"}));
	EXPECT_EQ(layering::LibraryHeaderPaths("server/player/playermove.cpp", "sharedplayer.h"),
		(Paths{"server/shared_include/sharedplayer.h"}));
	EXPECT_EQ(layering::LibraryHeaderPaths("client/core/cdll_client.cpp", "sharedplayer.h"),
		(Paths{"client/shared_include/sharedplayer.h"}));
	// A name with a folder, or a file of another layer, means none of them.
	EXPECT_TRUE(layering::LibraryHeaderPaths("game_shared/player/usercmd.cpp", "server/shared_include/sharedplayer.h").empty());
	EXPECT_TRUE(layering::LibraryHeaderPaths("host/core/enginehost.cpp", "sharedplayer.h").empty());
	EXPECT_TRUE(layering::IsLibraryHeader("client/shared_include/sharedplayer.h"));
	EXPECT_FALSE(layering::IsLibraryHeader("server/player/baseplayer.h"));
}

TEST(Layers, SourcesAndHeadersByExtension)
{
	EXPECT_TRUE(layering::IsSource("server/core/gameinterface.cpp"));
	EXPECT_TRUE(layering::IsSource("platform/tier0/x.c"));
	EXPECT_FALSE(layering::IsSource("server/core/gameinterface.h"));
	EXPECT_TRUE(layering::IsCodeFile("tier1/utlvector.h"));
	EXPECT_TRUE(layering::IsCodeFile("tier1/x.inl"));
	EXPECT_FALSE(layering::IsCodeFile("tier1/CMakeLists.txt"));
	EXPECT_FALSE(layering::IsCodeFile("game/maps/test_room.tmap"));
}
} // namespace

namespace
{
struct DefinitionCase
{
	const char *text;
	std::vector<std::string> names;   // "#NAME" for a macro
};

std::vector<std::string> NamesOf(const std::string &text)
{
	std::vector<std::string> names;
	for (const layering::Definition &definition : layering::ReadDefinitions(text))
		names.push_back((definition.macro ? "#" : "") + definition.name);
	return names;
}

TEST(Definitions, MacrosAndNamespaceScopeConstants)
{
	const DefinitionCase kCases[] = {
		// Macros, with or without a value or parameters, indented or not.
		{"#define FL_ONGROUND 0x1\n#  define MAX(a, b) ((a) > (b) ? (a) : (b))\n#define GUARD\n",
			{"#FL_ONGROUND", "#MAX", "#GUARD"}},
		// A continued macro is one definition.
		{"#define LONG_ONE \\\n  0x1 \\\n  | 0x2\nconst int kAfter = 3;\n", {"#LONG_ONE", "kAfter"}},
		// Constants at namespace scope: global, named, anonymous, nested,
		// extern "C", arrays, braced values, attributes.
		{"const int kA = 1;\nnamespace n { constexpr float kB = 2.0f; namespace { static const char *const kC = \"x\"; } }\n"
		 "extern \"C\" { inline constexpr unsigned kD{4}; }\n"
		 "constexpr int kTable[] = {1, 2};\n[[maybe_unused]] constexpr int kE = 5;\n",
			{"kA", "kB", "kC", "kD", "kTable", "kE"}},
		// Not constants: mutable variables, functions, types, aliases,
		// declarations without a value, class members and locals.
		{"int g_count = 0;\nconstexpr int Twice(int x) { const int kLocal = 2; return x * kLocal; }\n"
		 "extern const int kDeclared;\nusing Mask = const int;\ntypedef const char *Name;\n"
		 "struct S { static constexpr int kMember = 1; const int m = 2; };\n"
		 "enum E { E_ONE = 1 };\nconst int S::kOutside = 3;\nstatic_assert(sizeof(int) == 4, \"\");\n"
		 "const char *Lookup(const char *name = \"a=b\");\n",
			{}},
		// Comments and literals hide what they hold.
		{"// #define NOT_A_MACRO 1\n/* const int kNo = 1;\n#define NOR_THIS */\nconst char *const kText = \"#define X ; { const int kY = 1;\";\n"
		 "const char kQuote = '{';\nconst char *const kRaw = R\"(}; const int kZ = 1;)\";\nconstexpr int kMillion = 1'000'000;\n",
			{"kText", "kQuote", "kRaw", "kMillion"}},
	};
	for (const DefinitionCase &entry : kCases)
		EXPECT_EQ(NamesOf(entry.text), entry.names) << entry.text;
}

TEST(Definitions, ClientClassNamesAreNoConstants)
{
	EXPECT_EQ(NamesOf("#ifdef CLIENT_DLL\n#define CBaseEntity C_BaseEntity\n#else\nclass CBaseEntity;\n#endif\n"),
		std::vector<std::string>{});
	// Any other value is a definition.
	EXPECT_EQ(NamesOf("#define CBaseEntity C_BaseEntity2\n#define CFoo C_Foo + 1\n"),
		(std::vector<std::string>{"#CBaseEntity", "#CFoo"}));
}

TEST(Definitions, LinesAreThoseOfTheNames)
{
	const std::vector<layering::Definition> definitions =
		layering::ReadDefinitions("// one\n#define FIRST 1\n\nconst int\n    kSecond = 2;\n/* a\n b */ constexpr int kThird = 3;\n");
	ASSERT_EQ(definitions.size(), 3u);
	EXPECT_EQ(definitions[0].line, 2);
	EXPECT_EQ(definitions[1].line, 5);
	EXPECT_EQ(definitions[2].line, 7);
}

TEST(Definitions, SharedHeadersAreTheLibrariesAndTheirSharedFolders)
{
	EXPECT_TRUE(layering::HoldsSharedDefinitions("game_shared/entity/entityflags.h"));
	EXPECT_TRUE(layering::HoldsSharedDefinitions("public/engine/contents.h"));
	EXPECT_TRUE(layering::HoldsSharedDefinitions("panels/panel.h"));
	EXPECT_TRUE(layering::HoldsSharedDefinitions("server/core/entity/baseentity.h"));
	EXPECT_FALSE(layering::HoldsSharedDefinitions("server/core/entity/baseentity.cpp"));
	EXPECT_TRUE(layering::HoldsSharedDefinitions("tier1/utlvector.h"));
	EXPECT_FALSE(layering::HoldsSharedDefinitions("host/core/enginehost.h"));
	EXPECT_FALSE(layering::HoldsSharedDefinitions("tests/support/fixtures.h"));
}
TEST(Definitions, ValuesAreTheTextAfterTheName)
{
	const std::vector<layering::Definition> definitions = layering::ReadDefinitions(
		"#define MASK (0x1 | \\\n  0x2)\n#define MAX(a, b) a\nconst int kA = 4 << 1;\nconstexpr int kB{3};\n");
	ASSERT_EQ(definitions.size(), 4u);
	EXPECT_EQ(definitions[0].value, "(0x1 |     0x2)");
	EXPECT_EQ(definitions[1].value, "");
	EXPECT_EQ(definitions[2].value, "4 << 1");
	EXPECT_EQ(definitions[3].value, "");
}

TEST(Definitions, EnumeratorsOfUnscopedEnumerations)
{
	std::vector<std::string> read;
	for (const layering::Definition &entry : layering::ReadEnumerators(
			 "enum Channel { CHAN_AUTO, CHAN_BODY = 4, CHAN_NEXT, /* X = 9, */ };\n"
			 "enum class Scoped { kOne = 1 };\nenum Declared : int;\nstruct S { enum { IN_CLASS = (1 << 2) }; };\n"))
		read.push_back(entry.name + "=" + entry.value);
	EXPECT_EQ(read, (std::vector<std::string>{"CHAN_AUTO=0", "CHAN_BODY=4", "CHAN_NEXT=CHAN_BODY + 1",
						"IN_CLASS=(1 << 2)"}));
}

TEST(Definitions, IntegerValuesOfLiteralsAndKnownNames)
{
	const std::map<std::string, long long> known = {{"PARTITION_A", 0x04}, {"PARTITION_B", 0x80}};
	struct Case
	{
		const char *text;
		std::optional<long long> value;
	} const kCases[] = {
		{"5", 5}, {"0xAC", 0xAC}, {"010", 8}, {"1'000", 1000}, {"16u", 16}, {"0x0201400BUL", 0x0201400B},
		{"(PARTITION_A | PARTITION_B)", 0x84}, {"1 << 4 | 1", 17}, {"2 + 3 * 4", 14}, {"-1", -1}, {"~0 & 0xF", 0xF},
		{"PARTITION_A + 1", 5},
		// No integer: floats, unknown names, calls, casts, strings, broken text.
		{"2.0f", std::nullopt}, {"1e3", std::nullopt}, {"UNKNOWN", std::nullopt}, {"Twice(2)", std::nullopt},
		{"static_cast<int>(2)", std::nullopt}, {"\"x\"", std::nullopt}, {"(1", std::nullopt}, {"1 ||  2", std::nullopt},
		{"", std::nullopt}, {"1 << 99", std::nullopt}};
	for (const Case &entry : kCases)
		EXPECT_EQ(layering::IntegerValue(entry.text, known), entry.value) << entry.text;
}

TEST(Definitions, PrivateNamesThatSayWhatASharedNameSays)
{
	struct Case
	{
		const char *own;
		const char *shared;
		bool same;
	} const kCases[] = {
		{"kArmorCollisionGroup", "COLLISION_GROUP_PLAYER", true},
		{"kClientPartitionLists", "PARTITION_CLIENT_UPDATE_LISTS", true},
		{"kPlayerDisconnecting", "PlayerDisconnecting", true},
		{"s_SurfaceSky", "TRACE_SURF_SKY", true},
		// One word of two, short words and words of amount or kind say too
		// little.
		{"kFrictionChannel", "CHAN_BODY", false},
		{"kMaxBones", "MAX_PLAYERS", false},
		{"kTeamSpectator", "TE_SPRITETRAIL", false},
		{"kCollision", "COLLISION", false},
		{"kShellType", "TYPE_URL", false},
		{"kCollisionGroupDoorBlocker", "KEY_D", false},
	};
	for (const Case &entry : kCases)
		EXPECT_EQ(layering::SaysTheSame(entry.own, entry.shared), entry.same) << entry.own << " " << entry.shared;
}
} // namespace
