// zyrmodel: builds our model files and shows what the validator reads.
//   zyrmodel NAME.tmdl -o NAME.mdl   writes the model, and its animation-block
//                                    file beside it when it has one (exit 1
//                                    on any problem)
//   zyrmodel NAME.tvfe -o NAME.vfe   writes an expression file from its text
//                                    form (exit 1 on any problem)
//   zyrmodel --info FILE             a .mdl as read (with its block file when
//                                    one lies beside it), or a .tmdl as it
//                                    would be written: the counts, the
//                                    animations and every problem (exit 1
//                                    when there is one)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/studiomodel/expressionfile.h"
#include "host/studiomodel/studiomodel.h"

namespace
{
bool ReadFile(const char *path, std::string &bytes)
{
	std::ifstream in(path, std::ios::binary);
	if (!in)
		return false;
	bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	return true;
}

bool WriteFile(const std::string &path, const std::vector<uint8> &bytes)
{
	std::ofstream out(path, std::ios::binary);
	out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	if (!out)
	{
		fprintf(stderr, "zyrmodel: cannot write %s\n", path.c_str());
		return false;
	}
	return true;
}

bool EndsWith(const std::string &text, const char *end)
{
	const size_t length = strlen(end);
	return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// The model bytes (and block file) of a .tmdl file; false after printing its problems.
bool BuildFromText(const char *path, const std::string &text, std::vector<uint8> &bytes, std::vector<uint8> &blocks)
{
	MdlModel model;
	std::vector<std::string> problems;
	std::string error;
	if (ParseTmdl(text.data(), text.size(), path, model, problems) &&
		WriteStudioModel(model, bytes, &error, &blocks))
		return true;
	for (const std::string &problem : problems)
		fprintf(stderr, "%s\n", problem.c_str());
	if (!error.empty())
		fprintf(stderr, "%s: %s\n", path, error.c_str());
	return false;
}

// The file the model's block file is kept in: its name's last part, beside `modelPath`.
std::string BlockFileBeside(const std::string &modelPath, const StudioHeader *header)
{
	const std::string name = header->AnimBlockName();
	const size_t slash = modelPath.find_last_of('/');
	const std::string directory = slash == std::string::npos ? "" : modelPath.substr(0, slash + 1);
	const size_t nameSlash = name.find_last_of("/\\");
	return directory + (nameSlash == std::string::npos ? name : name.substr(nameSlash + 1));
}

// The report of a model with its blocks checked (when their bytes are known).
StudioModelReport Report(const std::vector<uint8> &bytes, const std::string &blockFile, bool haveBlocks)
{
	StudioModelReport report = ValidateStudioModel(bytes.data(), bytes.size());
	if (!report.IsValid())
		return report;
	const StudioHeader *header = reinterpret_cast<const StudioHeader *>(bytes.data());
	for (int b = 1; b <= header->m_nAnimBlockCount; b++)
	{
		const StudioAnimBlock where = header->AnimBlockAt(b);
		if (!haveBlocks || static_cast<size_t>(where.m_nEnd) > blockFile.size())
		{
			report.problems.push_back("animation block " + std::to_string(b) + " is not in " +
				(haveBlocks ? "the block file" : "a block file beside the model"));
			continue;
		}
		const StudioModelReport block = ValidateAnimationBlock(bytes.data(), bytes.size(), b,
			blockFile.data() + where.m_nStart, static_cast<size_t>(where.m_nEnd - where.m_nStart));
		for (const std::string &problem : block.problems)
			report.problems.push_back("animation block " + std::to_string(b) + ": " + problem);
	}
	return report;
}

int Usage()
{
	fprintf(stderr, "usage: zyrmodel NAME.tmdl -o NAME.mdl\n       zyrmodel NAME.tvfe -o NAME.vfe\n"
					"       zyrmodel --info FILE\n");
	return 2;
}
} // namespace

int main(int argc, char **argv)
{
	if (argc == 3 && !strcmp(argv[1], "--info"))
	{
		std::string file;
		if (!ReadFile(argv[2], file))
		{
			fprintf(stderr, "zyrmodel: cannot read %s\n", argv[2]);
			return 1;
		}
		std::vector<uint8> bytes(file.begin(), file.end());
		std::vector<uint8> blocks;
		std::string blockFile;
		bool haveBlocks = false;
		if (EndsWith(argv[2], ".tmdl"))
		{
			if (!BuildFromText(argv[2], file, bytes, blocks))
				return 1;
			blockFile.assign(blocks.begin(), blocks.end());
			haveBlocks = true;
		}
		else if (bytes.size() >= sizeof(StudioHeader) && ValidateStudioModel(bytes.data(), bytes.size()).IsValid() &&
			reinterpret_cast<const StudioHeader *>(bytes.data())->m_nAnimBlockCount > 0)
			haveBlocks = ReadFile(BlockFileBeside(argv[2], reinterpret_cast<const StudioHeader *>(bytes.data())).c_str(),
				blockFile);
		const StudioModelReport report = Report(bytes, blockFile, haveBlocks);
		printf("%s", FormatStudioModelReport(report).c_str());
		return report.IsValid() ? 0 : 1;
	}
	if (argc == 4 && !strcmp(argv[2], "-o"))
	{
		std::string text;
		if (!ReadFile(argv[1], text))
		{
			fprintf(stderr, "zyrmodel: cannot read %s\n", argv[1]);
			return 1;
		}
		std::vector<uint8> bytes, blocks;
		if (EndsWith(argv[1], ".tvfe"))
		{
			std::vector<std::string> problems;
			if (!WriteExpressionFile(text.data(), text.size(), argv[1], bytes, problems))
			{
				for (const std::string &problem : problems)
					fprintf(stderr, "%s\n", problem.c_str());
				return 1;
			}
			return WriteFile(argv[3], bytes) ? 0 : 1;
		}
		if (!BuildFromText(argv[1], text, bytes, blocks))
			return 1;
		const StudioModelReport report = Report(bytes, std::string(blocks.begin(), blocks.end()), true);
		if (!report.IsValid())
		{
			printf("%s", FormatStudioModelReport(report).c_str());
			return 1;
		}
		if (!WriteFile(argv[3], bytes))
			return 1;
		const StudioHeader *header = reinterpret_cast<const StudioHeader *>(bytes.data());
		if (header->m_nAnimBlockCount > 0 && !WriteFile(BlockFileBeside(argv[3], header), blocks))
			return 1;
		return 0;
	}
	return Usage();
}
