// Reads every #include line of the repository's sources and headers and
// reports each edge outside the header walls (layers.h), naming the file, the
// line and the edge. Exit status 1 when there is any. A quoted include must
// name a file of the repository (tests may also use their own include
// folders); an include in angle brackets is checked when it names one.
//
// It also keeps one definition per shared constant (layers.h): it reports a
// macro or namespace-scope constant name that more than one header of
// client/, server/, game_shared/, public/, panels/ and tier1/ defines, and a
// source file that defines a name one of those headers defines, each time
// naming the header that holds the one definition; and a source's private
// constant whose integer value and name restate a shared constant, macro or
// enumerator of those headers (layering::SaysTheSame), naming the shared one.
//
// Usage: layering_check <source root> [--skip <folder>]... [--plant <file> <include>]...
//                       [--plant-line <file> <line>]...
//   --skip        a folder not to read (the build tree when it lies inside the
//                 root); hidden folders, the top-level "build" folder and
//                 folders holding a CMakeCache.txt or named CMakeFiles (build
//                 trees) are never read
//   --plant       checks the file as if `#include "<include>"` were added as its
//                 last line (to show that the check catches such an edge)
//   --plant-line  reads the file's definitions as if the line were added at its
//                 end (to show that the check catches a second definition)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "layers.h"

namespace fs = std::filesystem;

namespace
{
struct IncludeLine
{
	int line;
	std::string text;
	bool quoted;   // "..." rather than <...>
};

std::vector<IncludeLine> ReadIncludes(const fs::path &file)
{
	static const std::regex kInclude(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
	std::vector<IncludeLine> includes;
	std::ifstream in(file);
	std::string text;
	int number = 0;
	std::smatch match;
	while (std::getline(in, text))
	{
		++number;
		if (std::regex_search(text, match, kInclude))
			includes.push_back({number, match[1].matched ? match[1].str() : match[2].str(), match[1].matched});
	}
	return includes;
}

int CountLines(const fs::path &file)
{
	std::ifstream in(file);
	std::string text;
	int count = 0;
	while (std::getline(in, text))
		++count;
	return count;
}

bool IsFile(const fs::path &path)
{
	std::error_code error;
	return fs::is_regular_file(path, error);
}

// The files an include names, as the compilers find them (beside the
// including file, then under the root, then under public/, then in the
// libraries' folders of headers for shared sources: a game_shared file gets
// every library's copy, one per library compilation), as paths from the
// root; empty when it is none of the repository's files.
std::vector<std::string> Resolve(const fs::path &root, const std::string &from, const IncludeLine &include)
{
	const fs::path candidates[] = {
		(root / from).parent_path() / include.text,
		root / include.text,
		root / "public" / include.text,
	};
	// Angle brackets skip the including file's folder.
	for (size_t i = include.quoted ? 0 : 1; i < std::size(candidates); ++i)
	{
		const fs::path &candidate = candidates[i];
		if (!IsFile(candidate))
			continue;
		const std::string relative = candidate.lexically_normal().lexically_relative(root).generic_string();
		if (!relative.empty() && relative.rfind("..", 0) != 0)
			return {relative};
	}
	std::vector<std::string> copies;
	for (const std::string &path : layering::LibraryHeaderPaths(from, include.text))
	{
		if (IsFile(root / path))
			copies.push_back(path);
	}
	return copies;
}

std::string ReadText(const fs::path &file)
{
	std::ifstream in(file, std::ios::binary);
	std::ostringstream text;
	text << in.rdbuf();
	return text.str();
}

// Where a shared name is defined: the header and the line.
struct Place
{
	std::string file;
	int line;
	bool planted;
};

// Which of a name's headers holds its one definition: a real one before a
// planted one, public/ before game_shared/ before the libraries, then by path.
bool HoldsBefore(const Place &a, const Place &b)
{
	auto rank = [](const Place &place) {
		if (place.file.rfind("public/", 0) == 0)
			return 0;
		return place.file.rfind("game_shared/", 0) == 0 ? 1 : 2;
	};
	if (a.planted != b.planted)
		return !a.planted;
	if (rank(a) != rank(b))
		return rank(a) < rank(b);
	return a.file < b.file;
}

// The private constants whose names read like a shared one of the same value
// but mean another thing, each with what it means.
struct OtherMeaning
{
	const char *file;
	const char *name;
	const char *shared;
	const char *why;
};
const OtherMeaning kOtherMeanings[] = {
	{"server/ai/npc_vehicledriver.cpp", "kSpawnFlagPathCornerTeleport", "SF_PATH_TELEPORT",
		"a path_corner's spawn flag; SF_PATH_TELEPORT is path_track's"},
	{"server/physics/physcollisionevents.cpp", "kStateNotSolid", "FSOLID_NOT_SOLID",
		"a bit of the collision handler's own entity-state word, not a solid flag"},
};

bool SaysOtherwise(const std::string &file, const std::string &name, const std::string &shared)
{
	for (const OtherMeaning &entry : kOtherMeanings)
	{
		if (file == entry.file && name == entry.name && shared == entry.shared)
			return true;
	}
	return false;
}

// Reports each source's private constant whose value, computed from its own
// literals, equals a shared integer whose name it restates. Returns the
// findings' count.
template <typename FileDefinitions>
int CheckRestatedValues(const std::vector<FileDefinitions> &read, const std::vector<FileDefinitions> &enumerators,
	const std::map<std::string, Place> &holders)
{
	// The shared integers: each name by its holder's text, then the
	// enumerators; names that use other names resolve over a few rounds.
	struct Shared
	{
		std::string name;
		std::string value;
		Place place;
	};
	std::vector<Shared> shared;
	for (const FileDefinitions &entry : read)
	{
		if (!layering::HoldsSharedDefinitions(entry.file))
			continue;
		for (const layering::Definition &definition : entry.definitions)
		{
			const auto holder = holders.find(definition.name);
			if (holder != holders.end() && holder->second.file == entry.file && holder->second.line == definition.line)
				shared.push_back({definition.name, definition.value, holder->second});
		}
	}
	for (const FileDefinitions &entry : enumerators)
	{
		for (const layering::Definition &definition : entry.definitions)
		{
			if (!holders.count(definition.name))
				shared.push_back({definition.name, definition.value,
					{entry.file, definition.line, definition.line >= entry.plantedFrom}});
		}
	}
	std::map<std::string, long long> known;
	for (bool grew = true; grew;)
	{
		grew = false;
		for (const Shared &entry : shared)
		{
			if (known.count(entry.name))
				continue;
			if (const std::optional<long long> value = layering::IntegerValue(entry.value, known))
			{
				known.emplace(entry.name, *value);
				grew = true;
			}
		}
	}
	std::multimap<long long, const Shared *> byValue;
	for (const Shared &entry : shared)
	{
		const auto value = known.find(entry.name);
		if (value != known.end())
			byValue.emplace(value->second, &entry);
	}

	const std::map<std::string, long long> literalsOnly;
	int findings = 0;
	for (const FileDefinitions &entry : read)
	{
		if (layering::HoldsSharedDefinitions(entry.file))
			continue;
		for (const layering::Definition &definition : entry.definitions)
		{
			if (holders.count(definition.name))
				continue;   // reported above by its name
			const std::optional<long long> value = layering::IntegerValue(definition.value, literalsOnly);
			if (!value)
				continue;
			const auto [first, last] = byValue.equal_range(*value);
			for (auto it = first; it != last; ++it)
			{
				const Shared &match = *it->second;
				if (!layering::SaysTheSame(definition.name, match.name) ||
					!layering::ForbiddenReason(entry.file, match.place.file).empty() ||
					SaysOtherwise(entry.file, definition.name, match.name))
					continue;
				printf("%s:%d: %s restates %s (%s) of %s:%d under a private name: include that header and use "
					   "its name\n",
					entry.file.c_str(), definition.line, definition.name.c_str(), match.name.c_str(),
					definition.value.c_str(), match.place.file.c_str(), match.place.line);
				++findings;
				break;
			}
		}
	}
	return findings;
}

// Reports the shared names defined in more than one header, and the source
// files' definitions of names a header holds. Returns the findings' count.
int CheckDefinitions(const fs::path &root, const std::vector<std::string> &files,
	const std::map<std::string, std::vector<std::string>> &plantedLines, size_t &names)
{
	struct FileDefinitions
	{
		std::string file;
		std::vector<layering::Definition> definitions;
		int plantedFrom;   // lines from this one on were planted
	};
	std::vector<FileDefinitions> read;
	std::vector<FileDefinitions> enumerators;
	for (const std::string &file : files)
	{
		const bool shared = layering::HoldsSharedDefinitions(file);
		const bool source = layering::IsSource(file) && layering::LayerOf(file) != layering::Layer::Free;
		if (!shared && !source)
			continue;
		std::string text = ReadText(root / file);
		int plantedFrom = CountLines(root / file) + 1;
		const auto plant = plantedLines.find(file);
		if (plant != plantedLines.end())
		{
			if (!text.empty() && text.back() != '\n')
				text += '\n';
			for (const std::string &line : plant->second)
				text += line + '\n';
		}
		read.push_back({file, layering::ReadDefinitions(text), plantedFrom});
		if (shared)
			enumerators.push_back({file, layering::ReadEnumerators(text), plantedFrom});
	}

	// Each header's names (once per header), then their holders.
	std::map<std::string, std::vector<Place>> headers;
	for (const FileDefinitions &entry : read)
	{
		if (!layering::HoldsSharedDefinitions(entry.file))
			continue;
		std::map<std::string, int> seen;
		for (const layering::Definition &definition : entry.definitions)
			seen.emplace(definition.name, definition.line);
		for (const auto &[name, line] : seen)
			headers[name].push_back({entry.file, line, line >= entry.plantedFrom});
	}
	names = headers.size();
	int findings = 0;
	std::map<std::string, Place> holders;
	for (auto &[name, places] : headers)
	{
		std::sort(places.begin(), places.end(), HoldsBefore);
		const Place &holder = places.front();
		holders.emplace(name, holder);
		for (size_t i = 1; i < places.size(); ++i)
		{
			printf("%s:%d: %s is defined in a second header: its one definition is in %s:%d, which both sides "
				   "include\n",
				places[i].file.c_str(), places[i].line, name.c_str(), holder.file.c_str(), holder.line);
			++findings;
		}
	}
	for (const FileDefinitions &entry : read)
	{
		if (layering::HoldsSharedDefinitions(entry.file))
			continue;
		for (const layering::Definition &definition : entry.definitions)
		{
			const auto holder = holders.find(definition.name);
			if (holder == holders.end())
				continue;
			printf("%s:%d: %s restates the definition in %s:%d: include that header and use its name\n",
				entry.file.c_str(), definition.line, definition.name.c_str(), holder->second.file.c_str(),
				holder->second.line);
			++findings;
		}
	}
	return findings + CheckRestatedValues(read, enumerators, holders);
}

bool SkippedFolder(const fs::path &root, const fs::path &folder, const std::vector<fs::path> &skips)
{
	const std::string name = folder.filename().string();
	if ((!name.empty() && name[0] == '.') || name == "CMakeFiles")
		return true;
	if (folder.parent_path() == root && name == "build")
		return true;
	std::error_code error;
	if (fs::exists(folder / "CMakeCache.txt", error))
		return true;
	const fs::path normal = fs::weakly_canonical(folder, error);
	return std::find(skips.begin(), skips.end(), normal) != skips.end();
}
} // namespace

int main(int argc, char **argv)
{
	if (argc < 2)
	{
		fprintf(stderr, "Usage: %s <source root> [--skip <folder>]... [--plant <file> <include>]...\n", argv[0]);
		return 2;
	}
	std::error_code error;
	const fs::path root = fs::weakly_canonical(argv[1], error);
	std::vector<fs::path> skips;
	std::map<std::string, std::vector<std::string>> planted;
	std::map<std::string, std::vector<std::string>> plantedLines;
	for (int i = 2; i < argc; ++i)
	{
		const std::string option = argv[i];
		if (option == "--skip" && i + 1 < argc)
			skips.push_back(fs::weakly_canonical(argv[++i], error));
		else if (option == "--plant" && i + 2 < argc)
		{
			planted[argv[i + 1]].push_back(argv[i + 2]);
			i += 2;
		}
		else if (option == "--plant-line" && i + 2 < argc)
		{
			plantedLines[argv[i + 1]].push_back(argv[i + 2]);
			i += 2;
		}
		else
		{
			fprintf(stderr, "layering: unknown argument \"%s\"\n", option.c_str());
			return 2;
		}
	}
	if (!fs::is_directory(root, error))
	{
		fprintf(stderr, "layering: \"%s\" is not a folder\n", argv[1]);
		return 2;
	}

	std::vector<std::string> files;
	for (auto it = fs::recursive_directory_iterator(root, error); it != fs::recursive_directory_iterator();
		 it.increment(error))
	{
		if (error)
			break;
		if (it->is_directory(error))
		{
			if (SkippedFolder(root, it->path(), skips))
				it.disable_recursion_pending();
			continue;
		}
		const std::string relative = it->path().lexically_relative(root).generic_string();
		if (it->is_regular_file(error) && layering::IsCodeFile(relative))
			files.push_back(relative);
	}
	std::sort(files.begin(), files.end());
	for (const auto *plants : {&planted, &plantedLines})
	{
		for (const auto &entry : *plants)
		{
			if (!std::binary_search(files.begin(), files.end(), entry.first))
			{
				fprintf(stderr, "layering: the planted file \"%s\" is not among the files read\n",
					entry.first.c_str());
				return 2;
			}
		}
	}

	int lines = 0;
	int findings = 0;
	for (const std::string &file : files)
	{
		std::vector<IncludeLine> includes = ReadIncludes(root / file);
		const auto plant = planted.find(file);
		if (plant != planted.end())
		{
			int last = CountLines(root / file);
			for (const std::string &include : plant->second)
				includes.push_back({++last, include, true});
		}
		const bool free = layering::LayerOf(file) == layering::Layer::Free;
		for (const IncludeLine &include : includes)
		{
			++lines;
			const std::vector<std::string> targets = Resolve(root, file, include);
			if (targets.empty())
			{
				// System headers; tests also find headers through their own
				// include folders.
				if (free || !include.quoted)
					continue;
				printf("%s:%d: #include \"%s\" names no file of the repository (looked beside the file, at the root, "
					   "in public/ and in the libraries' headers for shared sources)\n",
					file.c_str(), include.line, include.text.c_str());
				++findings;
				continue;
			}
			for (const std::string &target : targets)
			{
				if (layering::LayerOf(file) == layering::Layer::GameShared && layering::IsLibraryHeader(target) &&
					include.text.find('/') != std::string::npos)
				{
					printf("%s:%d: #include \"%s\" (%s) names a library's header for shared sources by its folder: "
						   "name it without one, so that each library's compilation finds its own\n",
						file.c_str(), include.line, include.text.c_str(), target.c_str());
					++findings;
					continue;
				}
				const std::string reason = layering::ForbiddenReason(file, target);
				if (reason.empty())
					continue;
				printf("%s:%d: #include \"%s\" (%s) crosses a wall: %s\n", file.c_str(), include.line,
					include.text.c_str(), target.c_str(), reason.c_str());
				++findings;
			}
		}
	}

	size_t names = 0;
	const int definitionFindings = CheckDefinitions(root, files, plantedLines, names);
	if (findings)
		printf("layering: %d include line(s) outside the header walls (%zu files, %d include lines read)\n", findings,
			files.size(), lines);
	else
		printf("layering: %zu files, %d include lines, every edge within the header walls\n", files.size(), lines);
	if (definitionFindings)
		printf("layering: %d shared name(s) defined more than once (%zu names in the shared headers)\n",
			definitionFindings, names);
	else
		printf("layering: %zu names in the shared headers, each defined once\n", names);
	return findings || definitionFindings ? 1 : 0;
}
