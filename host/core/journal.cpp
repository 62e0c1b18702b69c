#include "host/core/journal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/icvar.h"
#include "engine/ifilesystem.h"
#include "engine/irecipientfilter.h"
#include "host/core/hostconsole.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

#define NO_DYNAMIC_TYPE_CHECK __attribute__((no_sanitize("vptr")))

namespace
{
CHostJournal *s_pCommandJournal = nullptr;
const CCommandArgs *(*s_pfnArgs)() = nullptr;

// Longest journal file name.
constexpr size_t kMaxFileName = 128;

std::string FormatNumber(float value)
{
	char text[64];
	snprintf(text, sizeof(text), "%g", static_cast<double>(value));
	return text;
}

// A value as the printed line shows it: quoted when it holds a blank, a
// quote or nothing.
std::string Printable(const std::string &value)
{
	if (!value.empty() && value.find_first_of(" \t\"\n") == std::string::npos)
		return value;
	std::string quoted = "\"";
	for (char c : value)
	{
		if (c == '"')
			quoted += "\\\"";
		else if (c == '\n')
			quoted += "\\n";
		else
			quoted += c;
	}
	return quoted + "\"";
}

std::string JsonString(const std::string &text)
{
	std::string out = "\"";
	for (unsigned char c : text)
	{
		switch (c)
		{
		case '"':
			out += "\\\"";
			break;
		case '\\':
			out += "\\\\";
			break;
		case '\n':
			out += "\\n";
			break;
		case '\r':
			out += "\\r";
			break;
		case '\t':
			out += "\\t";
			break;
		default:
			if (c < 0x20 || c >= 0x7F)
			{
				char escape[8];
				snprintf(escape, sizeof(escape), "\\u%04x", c);
				out += escape;
			}
			else
			{
				out += static_cast<char>(c);
			}
		}
	}
	return out + "\"";
}

bool IsPlainFileName(const char *name)
{
	if (!name || !name[0] || strlen(name) > kMaxFileName || !strcmp(name, ".") || strstr(name, ".."))
		return false;
	for (const char *c = name; *c; ++c)
	{
		const bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') ||
			*c == '_' || *c == '-' || *c == '.';
		if (!allowed)
			return false;
	}
	return true;
}

void JournalCommand()
{
	if (!s_pCommandJournal || !s_pfnArgs)
		return;
	const CCommandArgs *args = s_pfnArgs();
	const char *kind = args && args->ArgC() > 1 ? args->Arg(1) : nullptr;
	const int count = args && args->ArgC() > 2 ? atoi(args->Arg(2)) : -1;
	// The spew formats into a fixed buffer: the listing, often longer, goes
	// out in pieces that fit it.
	const std::string text = s_pCommandJournal->Describe(kind, count);
	constexpr size_t kPiece = 1024;
	for (size_t at = 0; at < text.size(); at += kPiece)
		Msg("%.*s", static_cast<int>(std::min(kPiece, text.size() - at)), text.c_str() + at);
}

IFileSystem *s_pJournalFileSystem = nullptr;

void JournalFileCommand()
{
	if (!s_pCommandJournal || !s_pfnArgs)
		return;
	const CCommandArgs *args = s_pfnArgs();
	if (!args || args->ArgC() != 2)
	{
		Msg("Usage: host_journal_file <name>\n");
		return;
	}
	if (!s_pCommandJournal->WriteFile(s_pJournalFileSystem, args->Arg(1)))
		Warning("host_journal_file: cannot write \"%s\" (a plain file name is needed)\n", args->Arg(1));
}

ConCommand host_journal_command("host_journal", JournalCommand,
	"Print what reached the clients: host_journal [kind] [count]", FCVAR_UNLINKED);
ConCommand host_journal_file_command("host_journal_file", JournalFileCommand,
	"Write the journal as JSON lines into the run directory: host_journal_file <name>", FCVAR_UNLINKED);
} // namespace

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, const std::string &value)
{
	m_Fields.emplace_back(name, value);
	return *this;
}

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, const char *value)
{
	return Set(name, std::string(value ? value : ""));
}

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, int value)
{
	return Set(name, std::to_string(value));
}

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, float value)
{
	return Set(name, FormatNumber(value));
}

CHostJournal::Entry &CHostJournal::Entry::Set(const char *name, const Vector &value)
{
	return Set(name, FormatNumber(value.x) + " " + FormatNumber(value.y) + " " + FormatNumber(value.z));
}

const std::string &CHostJournal::Entry::Field(const char *name) const
{
	static const std::string s_Empty;
	for (const auto &[key, value] : m_Fields)
	{
		if (key == name)
			return value;
	}
	return s_Empty;
}

bool CHostJournal::Entry::HasField(const char *name) const
{
	for (const auto &field : m_Fields)
	{
		if (field.first == name)
			return true;
	}
	return false;
}

CHostJournal::Entry &CHostJournal::Add(const char *kind, const std::vector<int> &recipients)
{
	if (m_Entries.size() >= MAX_ENTRIES)
		m_Entries.pop_front();
	Entry &entry = m_Entries.emplace_back();
	entry.m_nTick = m_pTickCount ? *m_pTickCount : 0;
	entry.m_Kind = kind ? kind : "";
	entry.m_Recipients = recipients;
	return entry;
}

NO_DYNAMIC_TYPE_CHECK std::vector<int> CHostJournal::RecipientsOf(IRecipientFilter &filter)
{
	std::vector<int> recipients;
	for (int i = 0; i < filter.RecipientCount(); i++)
		recipients.push_back(filter.RecipientAt(i));
	return recipients;
}

std::vector<const CHostJournal::Entry *> CHostJournal::OfKind(const char *kind) const
{
	std::vector<const Entry *> found;
	for (const Entry &entry : m_Entries)
	{
		if (entry.m_Kind == (kind ? kind : ""))
			found.push_back(&entry);
	}
	return found;
}

std::string CHostJournal::Describe(const char *kind, int count) const
{
	std::vector<const Entry *> selected;
	for (const Entry &entry : m_Entries)
	{
		if (!kind || !kind[0] || entry.m_Kind == kind)
			selected.push_back(&entry);
	}
	size_t first = 0;
	if (count >= 0 && static_cast<size_t>(count) < selected.size())
		first = selected.size() - static_cast<size_t>(count);

	std::string text = std::to_string(selected.size() - first) + " journal entries\n";
	for (size_t i = first; i < selected.size(); i++)
	{
		const Entry &entry = *selected[i];
		text += "[" + std::to_string(entry.m_nTick) + "] " + entry.m_Kind;
		if (!entry.m_Recipients.empty())
		{
			text += " to ";
			for (size_t r = 0; r < entry.m_Recipients.size(); r++)
				text += (r ? "," : "") + std::to_string(entry.m_Recipients[r]);
		}
		text += ":";
		for (const auto &[name, value] : entry.m_Fields)
			text += " " + name + "=" + Printable(value);
		text += "\n";
	}
	return text;
}

std::string CHostJournal::ToJsonLines() const
{
	std::string text;
	for (const Entry &entry : m_Entries)
	{
		text += "{\"tick\":" + std::to_string(entry.m_nTick) + ",\"kind\":" + JsonString(entry.m_Kind) +
			",\"recipients\":[";
		for (size_t r = 0; r < entry.m_Recipients.size(); r++)
			text += (r ? "," : "") + std::to_string(entry.m_Recipients[r]);
		text += "],\"fields\":{";
		for (size_t f = 0; f < entry.m_Fields.size(); f++)
			text += (f ? "," : "") + JsonString(entry.m_Fields[f].first) + ":" + JsonString(entry.m_Fields[f].second);
		text += "}}\n";
	}
	return text;
}

bool CHostJournal::WriteFile(IFileSystem *fileSystem, const char *name) const
{
	if (!fileSystem || !IsPlainFileName(name))
		return false;
	FileHandle_t file = fileSystem->Open(name, "wt", nullptr);
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	const std::string text = ToJsonLines();
	const bool written = fileSystem->Write(text.data(), static_cast<int>(text.size()), file) == static_cast<int>(text.size());
	fileSystem->Close(file);
	return written;
}

void CHostJournal::RegisterCommands(CHostJournal *journal, IFileSystem *fileSystem, const CCommandArgs *(*args)())
{
	s_pCommandJournal = journal;
	s_pJournalFileSystem = fileSystem;
	s_pfnArgs = args;
	GetCVarIF()->RegisterConCommandBase(&host_journal_command);
	GetCVarIF()->RegisterConCommandBase(&host_journal_file_command);
}

void CHostJournal::UnregisterCommands()
{
	GetCVarIF()->UnregisterConCommandBase(&host_journal_command);
	GetCVarIF()->UnregisterConCommandBase(&host_journal_file_command);
	s_pCommandJournal = nullptr;
	s_pJournalFileSystem = nullptr;
	s_pfnArgs = nullptr;
}
