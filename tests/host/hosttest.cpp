/*
 * Gives tests scratch directories, whole-file reads and writes, child processes with captured
 * output, and generated wave data. Failures come back as an empty string, false or -1, so callers
 * must check.
 */
#include "hosttest.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
int RemoveEntry(const char *path, const struct stat *, int, struct FTW *)
{
	return remove(path);
}

void MakeParents(const std::string &path)
{
	// Starts at 1 to skip a leading slash: "/a/b/c.txt" makes "/a", then "/a/b". Existing
	// directories just make mkdir fail, which is ignored.
	for (size_t i = 1; i < path.size(); ++i)
	{
		if (path[i] == '/')
			mkdir(path.substr(0, i).c_str(), 0755);
	}
}
} // namespace

CTempDir::CTempDir()
{
	std::string pattern = ::testing::TempDir() + "zyrhosttest-XXXXXX";
	if (mkdtemp(pattern.data()))
		m_Path = pattern;
}

CTempDir::~CTempDir()
{
	// FTW_DEPTH visits contents before their directory, since remove needs it empty; FTW_PHYS
	// keeps links from being followed.
	if (!m_Path.empty())
		nftw(m_Path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool WriteTextFile(const std::string &path, const std::string &contents)
{
	MakeParents(path);
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		return false;
	const bool ok = fwrite(contents.data(), 1, contents.size(), f) == contents.size();
	// Closing comes first so that a short write still releases the file; fclose also reports
	// failed flushes.
	return fclose(f) == 0 && ok;
}

std::string ReadTextFile(const std::string &path)
{
	std::string text;
	FILE *f = fopen(path.c_str(), "rb");
	if (!f)
		return text;
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
		text.append(buffer, n);
	fclose(f);
	return text;
}

bool FileExists(const std::string &path)
{
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

int RunProgram(const std::vector<std::string> &argv, std::string &output)
{
	output.clear();
	int pipeFds[2];
	if (pipe(pipeFds) != 0)
		return -1;
	// Otherwise the child would inherit a copy of unflushed output.
	fflush(nullptr);
	const pid_t pid = fork();
	if (pid < 0)
		return -1;
	if (pid == 0)
	{
		dup2(pipeFds[1], 1);
		dup2(pipeFds[1], 2);
		close(pipeFds[0]);
		close(pipeFds[1]);
		std::vector<char *> args;
		for (const std::string &arg : argv)
			args.push_back(const_cast<char *>(arg.c_str()));
		args.push_back(nullptr);
		execv(args[0], args.data());
		_exit(127);
	}
	// While the parent holds a write end, read never reaches end of file.
	close(pipeFds[1]);
	char buffer[4096];
	ssize_t n;
	while ((n = read(pipeFds[0], buffer, sizeof(buffer))) > 0)
		output.append(buffer, static_cast<size_t>(n));
	close(pipeFds[0]);
	int status = 0;
	// Waiting only after draining keeps a child from blocking on a full pipe.
	waitpid(pid, &status, 0);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string WaveFileBytes(float seconds)
{
	const uint32_t rate = 8000;
	const uint32_t dataSize = static_cast<uint32_t>(seconds * rate);
	auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); };
	auto u16 = [](uint16_t v) { return std::string(reinterpret_cast<const char *>(&v), 2); };
	std::string fmt = u16(1) + u16(1) + u32(rate) + u32(rate) + u16(1) + u16(8);
	std::string body = "WAVEfmt " + u32(16) + fmt + "data" + u32(dataSize) + std::string(dataSize, '\x80');
	// The size excludes the first 8 bytes: 0.5 seconds gives 4000 data bytes and 4036 here.
	return "RIFF" + u32(static_cast<uint32_t>(body.size())) + body;
}
