// Helpers of the host tests: private temporary directories and small files.
#pragma once

#include <string>
#include <vector>

// A fresh directory under the test temporary directory, removed with
// everything in it when the object goes.
class CTempDir
{
public:
	CTempDir();
	~CTempDir();
	CTempDir(const CTempDir &) = delete;
	CTempDir &operator=(const CTempDir &) = delete;

	const std::string &Path() const { return m_Path; }
	// Path of a name inside the directory.
	std::string operator/(const std::string &name) const { return m_Path + "/" + name; }

private:
	std::string m_Path;
};

// Writes a file (making its directories); false on failure.
bool WriteTextFile(const std::string &path, const std::string &contents);
// The file's contents; empty when it cannot be read.
std::string ReadTextFile(const std::string &path);
bool FileExists(const std::string &path);
// The bytes of a mono 8-bit PCM wave file of that length at 8000 bytes a
// second.
std::string WaveFileBytes(float seconds);

// Runs a program with the arguments (argv[0] is the program path) and gives
// its exit status and its standard output and error together.
int RunProgram(const std::vector<std::string> &argv, std::string &output);
