// Reads every #include line of the repository's sources and headers and
// reports each edge outside the header walls (layers.h), naming the file, the
// line and the edge. Exit status 1 when there is any. A quoted include must
// name a file of the repository (tests may also use their own include
// folders); an include in angle brackets is checked when it names one.
//
// Usage: layering_check <source root> [--skip <folder>]... [--plant <file> <include>]...
//   --skip   a folder not to read (the build tree when it lies inside the root);
//            hidden folders, the top-level "build" folder and folders holding a
//            CMakeCache.txt or named CMakeFiles (build trees) are never read
//   --plant  checks the file as if `#include "<include>"` were added as its
//            last line (to show that the check catches such an edge)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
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
	for (const auto &[file, includes] : planted)
	{
		if (!std::binary_search(files.begin(), files.end(), file))
		{
			fprintf(stderr, "layering: the planted file \"%s\" is not among the files read\n", file.c_str());
			return 2;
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

	if (findings)
	{
		printf("layering: %d include line(s) outside the header walls (%zu files, %d include lines read)\n", findings,
			files.size(), lines);
		return 1;
	}
	printf("layering: %zu files, %d include lines, every edge within the header walls\n", files.size(), lines);
	return 0;
}
