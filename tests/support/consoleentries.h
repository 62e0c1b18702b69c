// A game library's console variables and commands checked against a table of
// what each must be: kind, default, flags, help text and range. The entries
// are those the library links into its registration list at load, so a test
// program that links the library's code sees exactly the library's entries
// (plus any a test creates while it runs).
//
//   const ConsoleEntry kRows[] = {{"sv_gravity", "800", 0x2100, "World gravity."}, {"mp_weaponstay", "0", 0x100}};
//   EXPECT_EQ(ConsoleRowMismatches(kRows, FCVAR_GAMEDLL), std::vector<std::string>());
//
// Flags are compared bit for bit, except the library's own flag (4 for the
// server, 8 for the client), which its console accessor adds when the entry
// registers: it is checked only where a row names it.
#pragma once

#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "tier1/convar.h"

struct ConsoleEntry
{
	const char *name;
	const char *defaultValue;  // null: a command
	int flags;
	const char *help = nullptr;  // null: none (the empty text)
	bool hasRange = false;       // a minimum and a maximum
	float min = 0.0f;
	float max = 0.0f;
	bool minimumOnly = false;    // with hasRange: a minimum and no maximum
};

namespace console_entries_detail
{
inline std::string Hex(int value)
{
	char text[16];
	snprintf(text, sizeof(text), "0x%x", static_cast<unsigned>(value));
	return text;
}

inline std::string Quoted(const char *text)
{
	return text && *text ? "\"" + std::string(text) + "\"" : "none";
}

inline const ConsoleEntry *RowNamed(std::span<const ConsoleEntry> rows, const char *name)
{
	for (const ConsoleEntry &row : rows)
	{
		if (strcmp(row.name, name) == 0)
			return &row;
	}
	return nullptr;
}

// How one linked entry differs from its row (nothing when it agrees).
inline void CompareEntry(const ConsoleEntry &row, ConCommandBase *entry, int libraryFlag, std::vector<std::string> &out)
{
	const std::string name = row.name;
	ConVar *variable = dynamic_cast<ConVar *>(entry);
	if (!variable != !row.defaultValue)
	{
		out.push_back(name + (variable ? ": a variable, want a command" : ": a command, want a variable"));
		return;
	}
	if (variable && strcmp(variable->GetDefault(), row.defaultValue) != 0)
		out.push_back(name + ": default " + Quoted(variable->GetDefault()) + ", want " + Quoted(row.defaultValue));

	int flags = entry->GetOwnFlags();
	if (!(row.flags & libraryFlag))
		flags &= ~libraryFlag;
	if (flags != row.flags)
		out.push_back(name + ": flags " + Hex(flags) + ", want " + Hex(row.flags));

	const char *help = entry->GetHelpText();
	if (strcmp(help ? help : "", row.help ? row.help : "") != 0)
		out.push_back(name + ": help " + Quoted(help) + ", want " + Quoted(row.help));

	if (variable)
	{
		float min = 0.0f, max = 0.0f;
		const bool hasMin = variable->GetMin(min);
		const bool hasMax = variable->GetMax(max);
		const bool maxAgrees = row.minimumOnly ? !hasMax : hasMax && max == row.max;
		const bool agrees = row.hasRange ? hasMin && min == row.min && maxAgrees : !hasMin && !hasMax;
		if (!agrees)
		{
			out.push_back(name + ": range " + (hasMin ? std::to_string(min) : "none") + " to " +
						  (hasMax ? std::to_string(max) : "none") + ", want " +
						  (row.hasRange ? std::to_string(row.min) + " to " +
											  (row.minimumOnly ? std::string("none") : std::to_string(row.max))
										: "none"));
		}
	}
}
} // namespace console_entries_detail

// One line per difference between the rows and the linked entries of the
// same names: a row whose entry is not linked, or linked more than once,
// and every field that disagrees ("mp_weaponstay: flags 0x0, want 0x100").
inline std::vector<std::string> ConsoleRowMismatches(std::span<const ConsoleEntry> rows, int libraryFlag)
{
	std::vector<std::string> out;
	for (const ConsoleEntry &row : rows)
	{
		std::vector<ConCommandBase *> linked;
		for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
		{
			if (strcmp(entry->GetCommandName(), row.name) == 0)
				linked.push_back(entry);
		}
		if (linked.size() != 1)
			out.push_back(std::string(row.name) + ": linked " + std::to_string(linked.size()) + " times");
		else
			console_entries_detail::CompareEntry(row, linked[0], libraryFlag, out);
	}
	return out;
}

// The names of the linked entries that have no row.
inline std::vector<std::string> ConsoleEntriesWithoutRow(std::span<const ConsoleEntry> rows)
{
	std::vector<std::string> out;
	for (ConCommandBase *entry = ConCommandBase::GetRegistrationListHead(); entry; entry = entry->GetNext())
	{
		if (!console_entries_detail::RowNamed(rows, entry->GetCommandName()))
			out.push_back(entry->GetCommandName());
	}
	return out;
}
