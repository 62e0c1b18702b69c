// The path of a library built beside the running program: programs live in
// build/<preset>/<folder>/, the libraries in build/<preset>/bin/. Empty when
// the program cannot read its own path.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

inline std::string BuiltLibraryPath(const char *file)
{
	std::error_code error;
	const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
	if (error)
		return "";
	return (self.parent_path().parent_path() / "bin" / file).string();
}
