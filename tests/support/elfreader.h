// Reads what a shared library shows the dynamic linker: the symbols it
// defines in its dynamic symbol table and the libraries it needs. Bounds
// are checked against the file; a damaged file gives false and a reason.
//
//   std::vector<char> file = ...;  std::vector<std::string> names;  std::string error;
//   ASSERT_TRUE(DefinedDynamicSymbols(file, names, error)) << error;
#pragma once

#include <elf.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace elfreader_detail
{
inline bool Fits(const std::vector<char> &file, uint64_t offset, uint64_t size)
{
	return offset <= file.size() && size <= file.size() - offset;
}

// The section table, or false with a reason.
inline bool Sections(const std::vector<char> &file, std::vector<Elf64_Shdr> &sections, std::string &error)
{
	if (!Fits(file, 0, sizeof(Elf64_Ehdr)) || memcmp(file.data(), ELFMAG, SELFMAG) != 0 ||
		file[EI_CLASS] != ELFCLASS64)
	{
		error = "not a 64-bit ELF file";
		return false;
	}
	Elf64_Ehdr header;
	memcpy(&header, file.data(), sizeof(header));
	if (header.e_shentsize != sizeof(Elf64_Shdr) ||
		!Fits(file, header.e_shoff, uint64_t(header.e_shnum) * sizeof(Elf64_Shdr)))
	{
		error = "bad section table";
		return false;
	}
	sections.resize(header.e_shnum);
	memcpy(sections.data(), file.data() + header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
	return true;
}

// A text of a string table section, bounded by it.
inline std::string TableText(const std::vector<char> &file, const Elf64_Shdr &strings, uint64_t offset)
{
	const char *text = file.data() + strings.sh_offset + offset;
	return std::string(text, strnlen(text, strings.sh_size - offset));
}
} // namespace elfreader_detail

inline bool ReadWholeFile(const std::string &path, std::vector<char> &file)
{
	std::ifstream in(path, std::ios::binary | std::ios::ate);
	if (!in)
		return false;
	file.resize(static_cast<size_t>(in.tellg()));
	in.seekg(0);
	return static_cast<bool>(in.read(file.data(), static_cast<std::streamsize>(file.size())));
}

// The names of the symbols a library defines in its dynamic symbol table.
inline bool DefinedDynamicSymbols(const std::vector<char> &file, std::vector<std::string> &names, std::string &error)
{
	using namespace elfreader_detail;
	std::vector<Elf64_Shdr> sections;
	if (!Sections(file, sections, error))
		return false;
	for (const Elf64_Shdr &section : sections)
	{
		if (section.sh_type != SHT_DYNSYM)
			continue;
		if (section.sh_link >= sections.size() || section.sh_entsize != sizeof(Elf64_Sym) ||
			!Fits(file, section.sh_offset, section.sh_size))
		{
			error = "bad dynamic symbol table";
			return false;
		}
		const Elf64_Shdr &strings = sections[section.sh_link];
		if (!Fits(file, strings.sh_offset, strings.sh_size))
		{
			error = "bad dynamic string table";
			return false;
		}
		for (uint64_t offset = 0; offset + sizeof(Elf64_Sym) <= section.sh_size; offset += sizeof(Elf64_Sym))
		{
			Elf64_Sym symbol;
			memcpy(&symbol, file.data() + section.sh_offset + offset, sizeof(symbol));
			if (symbol.st_shndx == SHN_UNDEF || symbol.st_name >= strings.sh_size)
				continue;
			names.push_back(TableText(file, strings, symbol.st_name));
		}
		return true;
	}
	error = "no dynamic symbol table";
	return false;
}

// The libraries named by the dynamic section's DT_NEEDED entries, in order.
inline bool NeededLibraries(const std::vector<char> &file, std::vector<std::string> &names, std::string &error)
{
	using namespace elfreader_detail;
	std::vector<Elf64_Shdr> sections;
	if (!Sections(file, sections, error))
		return false;
	for (const Elf64_Shdr &section : sections)
	{
		if (section.sh_type != SHT_DYNAMIC)
			continue;
		if (section.sh_link >= sections.size() || !Fits(file, section.sh_offset, section.sh_size) ||
			!Fits(file, sections[section.sh_link].sh_offset, sections[section.sh_link].sh_size))
		{
			error = "bad dynamic section";
			return false;
		}
		const Elf64_Shdr &strings = sections[section.sh_link];
		for (uint64_t offset = 0; offset + sizeof(Elf64_Dyn) <= section.sh_size; offset += sizeof(Elf64_Dyn))
		{
			Elf64_Dyn entry;
			memcpy(&entry, file.data() + section.sh_offset + offset, sizeof(entry));
			if (entry.d_tag == DT_NULL)
				break;
			if (entry.d_tag == DT_NEEDED && entry.d_un.d_val < strings.sh_size)
				names.push_back(TableText(file, strings, entry.d_un.d_val));
		}
		return true;
	}
	error = "no dynamic section";
	return false;
}
