// zyrmodel: builds our model files and shows what the validator reads.
//   zyrmodel NAME.tmdl -o NAME.mdl   writes the model (exit 1 on any problem)
//   zyrmodel --info FILE             a .mdl as read, or a .tmdl as it would be
//                                    written: the counts and every problem
//                                    (exit 1 when there is one)
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

bool EndsWith(const std::string &text, const char *end)
{
	const size_t length = strlen(end);
	return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// The model bytes of a .tmdl file; false after printing its problems.
bool BuildFromText(const char *path, const std::string &text, std::vector<uint8> &bytes)
{
	MdlModel model;
	std::vector<std::string> problems;
	std::string error;
	if (ParseTmdl(text.data(), text.size(), path, model, problems) && WriteStudioModel(model, bytes, &error))
		return true;
	for (const std::string &problem : problems)
		fprintf(stderr, "%s\n", problem.c_str());
	if (!error.empty())
		fprintf(stderr, "%s: %s\n", path, error.c_str());
	return false;
}

int Usage()
{
	fprintf(stderr, "usage: zyrmodel NAME.tmdl -o NAME.mdl\n       zyrmodel --info FILE\n");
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
		if (EndsWith(argv[2], ".tmdl") && !BuildFromText(argv[2], file, bytes))
			return 1;
		const StudioModelReport report = ValidateStudioModel(bytes.data(), bytes.size());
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
		std::vector<uint8> bytes;
		if (!BuildFromText(argv[1], text, bytes))
			return 1;
		const StudioModelReport report = ValidateStudioModel(bytes.data(), bytes.size());
		if (!report.IsValid())
		{
			printf("%s", FormatStudioModelReport(report).c_str());
			return 1;
		}
		std::ofstream out(argv[3], std::ios::binary);
		out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
		if (!out)
		{
			fprintf(stderr, "zyrmodel: cannot write %s\n", argv[3]);
			return 1;
		}
		return 0;
	}
	return Usage();
}
