#include "layers.h"

namespace layering
{
namespace
{
bool StartsWith(const std::string &text, const char *prefix)
{
	return text.rfind(prefix, 0) == 0;
}

bool EndsWith(const std::string &text, const char *suffix)
{
	const std::string tail(suffix);
	return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

constexpr unsigned Bit(Layer layer)
{
	return 1u << static_cast<unsigned>(layer);
}

constexpr unsigned kBase = Bit(Layer::PlatformHeaders) | Bit(Layer::Tier1) | Bit(Layer::Public);
constexpr unsigned kShared = kBase | Bit(Layer::GameShared);

// What a file of a layer may include, and the rule a forbidden edge breaks.
struct Wall
{
	unsigned headers;     // what a header may include
	unsigned sources;     // what a source may include
	const char *rule;
};

Wall WallOf(Layer layer)
{
	switch (layer)
	{
	case Layer::PlatformHeaders:
		return {Bit(Layer::PlatformHeaders), Bit(Layer::PlatformHeaders),
			"the platform headers (public/tier0, public/vstdlib) include only each other"};
	case Layer::Platform:
		return {kBase | Bit(Layer::Platform), kBase | Bit(Layer::Platform),
			"platform/ includes only the platform headers, tier1/ and public/"};
	case Layer::Tier1:
		return {Bit(Layer::PlatformHeaders) | Bit(Layer::Tier1), kBase,
			"tier1 includes only tier1/ and the platform headers (its sources also public/)"};
	case Layer::Public:
		return {kBase, kBase, "public/ includes only public/, tier1/ and the platform headers"};
	case Layer::GameShared:
		return {kShared, kShared,
			"game_shared/ is compiled into both game libraries: it includes only game_shared/, public/, tier1/, "
			"the platform headers and, named without a folder, the libraries' own headers for shared sources "
			"(server/shared_include/, client/shared_include/)"};
	case Layer::ServerCore:
		return {kShared | Bit(Layer::ServerCore), kShared | Bit(Layer::ServerCore) | Bit(Layer::Server),
			"a header under server/core includes no other server folder (the core sits below the subsystems), and "
			"the server library never includes the client library or the host"};
	case Layer::Server:
		return {kShared | Bit(Layer::ServerCore) | Bit(Layer::Server),
			kShared | Bit(Layer::ServerCore) | Bit(Layer::Server),
			"the server library never includes the client library or the host"};
	case Layer::ClientCore:
		return {kShared | Bit(Layer::ClientCore), kShared | Bit(Layer::ClientCore) | Bit(Layer::Client),
			"a header under client/core includes no other client folder (the core sits below the subsystems), and "
			"the client library never includes the server library or the host"};
	case Layer::Client:
		return {kShared | Bit(Layer::ClientCore) | Bit(Layer::Client),
			kShared | Bit(Layer::ClientCore) | Bit(Layer::Client),
			"the client library never includes the server library or the host"};
	case Layer::Host:
		return {kShared | Bit(Layer::Host), kShared | Bit(Layer::Host),
			"the host includes only public/, game_shared/, tier1/ and the platform headers"};
	case Layer::Shaders:
		return {kBase | Bit(Layer::Shaders), kBase | Bit(Layer::Shaders),
			"the shader library includes only public/, tier1/, the platform headers and shaders/"};
	case Layer::FakeServer:
		return {kShared | Bit(Layer::FakeServer), kShared | Bit(Layer::FakeServer),
			"the host's fake server library includes only what the host may: public/, game_shared/, tier1/ and the "
			"platform headers"};
	case Layer::Free:
		return {~0u, ~0u, ""};
	case Layer::None:
		break;
	}
	return {0u, 0u, "the file lies outside every layer: give its folder a place in tests/layering/layers.cpp"};
}
} // namespace

Layer LayerOf(const std::string &path)
{
	// Most specific prefixes first.
	struct Prefix
	{
		const char *prefix;
		Layer layer;
	};
	static const Prefix kPrefixes[] = {
		{"public/tier0/", Layer::PlatformHeaders},
		{"public/vstdlib/", Layer::PlatformHeaders},
		{"public/", Layer::Public},
		{"platform/", Layer::Platform},
		{"tier1/", Layer::Tier1},
		{"game_shared/", Layer::GameShared},
		{"server/core/", Layer::ServerCore},
		{"server/", Layer::Server},
		{"client/core/", Layer::ClientCore},
		{"client/", Layer::Client},
		// The controls library's service binding is linked into both game
		// libraries (each binds the panel services under its own module
		// name); it uses only public/ and tier1/.
		{"panels/controls.", Layer::GameShared},
		{"panels/", Layer::Client},
		{"host/", Layer::Host},
		{"shaders/", Layer::Shaders},
		{"tests/host/fakeserver/", Layer::FakeServer},
		{"tests/", Layer::Free},
		{"bench/", Layer::Free},
		{"fuzz/", Layer::Free},
	};
	for (const Prefix &entry : kPrefixes)
	{
		if (StartsWith(path, entry.prefix))
		{
			// host/ holds folders (and its documents): a file of its own
			// belongs to no layer.
			if (entry.layer == Layer::Host && path.find('/', 5) == std::string::npos)
				return Layer::None;
			return entry.layer;
		}
	}
	return Layer::None;
}

const char *LayerName(Layer layer)
{
	switch (layer)
	{
	case Layer::PlatformHeaders:
		return "platform headers";
	case Layer::Platform:
		return "platform";
	case Layer::Tier1:
		return "tier1";
	case Layer::Public:
		return "public";
	case Layer::GameShared:
		return "game_shared";
	case Layer::ServerCore:
		return "server/core";
	case Layer::Server:
		return "server";
	case Layer::ClientCore:
		return "client/core";
	case Layer::Client:
		return "client";
	case Layer::Host:
		return "host";
	case Layer::Shaders:
		return "shaders";
	case Layer::FakeServer:
		return "fake server";
	case Layer::Free:
		return "tests";
	case Layer::None:
		break;
	}
	return "no layer";
}

bool IsSource(const std::string &path)
{
	return EndsWith(path, ".cpp") || EndsWith(path, ".cc") || EndsWith(path, ".c");
}

bool IsCodeFile(const std::string &path)
{
	return IsSource(path) || EndsWith(path, ".h") || EndsWith(path, ".hpp") || EndsWith(path, ".inl");
}

// Each library's folder of headers for shared sources.
const char *const kServerLibraryHeaders = "server/shared_include/";
const char *const kClientLibraryHeaders = "client/shared_include/";

bool IsLibraryHeader(const std::string &path)
{
	return !IsSource(path) && (StartsWith(path, kServerLibraryHeaders) || StartsWith(path, kClientLibraryHeaders));
}

std::vector<std::string> LibraryHeaderPaths(const std::string &from, const std::string &name)
{
	if (name.empty() || name.find('/') != std::string::npos)
		return {};
	switch (LayerOf(from))
	{
	case Layer::GameShared:
		return {kServerLibraryHeaders + name, kClientLibraryHeaders + name};
	case Layer::ServerCore:
	case Layer::Server:
		return {kServerLibraryHeaders + name};
	case Layer::ClientCore:
	case Layer::Client:
		return {kClientLibraryHeaders + name};
	default:
		return {};
	}
}

std::string HostFolderOf(const std::string &path)
{
	if (!StartsWith(path, "host/"))
		return "";
	const size_t slash = path.find('/', 5);
	return slash == std::string::npos ? "" : path.substr(5, slash - 5);
}

namespace
{
// The sideways includes between host folders that host/README.md names,
// each with its reason.
struct HostEdge
{
	const char *from;
	const char *to;
};
const HostEdge kHostSidewaysEdges[] = {
	// The fake clients' visibility and transmission read the world's cells.
	{"net", "world"},
	// Brush models' collision data is built from the world's brushes.
	{"physics", "world"},
	// The world's drawing reads the world's brushes, cells and light entities.
	{"render", "world"},
};

// Why a host folder may not include another: "" when it may (its own
// folder, the core, a folder below the core's reach from the core itself,
// or an edge host/README.md names).
std::string HostSidewaysReason(const std::string &from, const std::string &to)
{
	const std::string source = HostFolderOf(from);
	const std::string target = HostFolderOf(to);
	if (source.empty() || target.empty() || source == target || source == "core" || target == "core")
		return "";
	for (const HostEdge &edge : kHostSidewaysEdges)
	{
		if (source == edge.from && target == edge.to)
			return "";
	}
	return "host/" + source + " -> host/" + target +
		": a host folder includes its own folder and host/core only (host/core includes every folder); "
		"a sideways include needs its reason in host/README.md and tests/layering/layers.cpp";
}
} // namespace

std::string ForbiddenReason(const std::string &from, const std::string &to)
{
	const Layer source = LayerOf(from);
	if (source == Layer::GameShared && IsLibraryHeader(to))
		return "";
	const Wall wall = WallOf(source);
	const unsigned allowed = IsSource(from) ? wall.sources : wall.headers;
	const Layer target = LayerOf(to);
	if (source != Layer::None && (allowed & Bit(target)) != 0)
		return source == Layer::Host && target == Layer::Host ? HostSidewaysReason(from, to) : "";
	return std::string(LayerName(source)) + " -> " + LayerName(target) + ": " + wall.rule;
}
} // namespace layering
