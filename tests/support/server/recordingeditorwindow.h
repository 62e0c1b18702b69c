// The map editor's message window for the server's editor bridge, as a
// test registers it: it keeps every request's text (a data-copy message,
// number 74, carrying the text and its terminating zero) and accepts it (1)
// unless it begins with a refused prefix (0).
//
//   CRecordingEditorWindow editor;   // registered until destroyed
//   editor.m_Refused = {"node_delete"};
#pragma once

#include <string>
#include <vector>

#include "tier0/sys.h"

class CRecordingEditorWindow
{
public:
	static constexpr const char *NAME = "Vavedodori_ShellMessageWnd";

	CRecordingEditorWindow() { Sys_RegisterWindow(NAME, NAME, Proc, this); }
	~CRecordingEditorWindow() { Close(); }
	CRecordingEditorWindow(const CRecordingEditorWindow &) = delete;
	CRecordingEditorWindow &operator=(const CRecordingEditorWindow &) = delete;

	// The editor stops running: no window is found any more.
	void Close() { Sys_RegisterWindow(NAME, NAME, nullptr, nullptr); }

	std::vector<std::string> m_Requests;
	std::vector<std::string> m_Refused;

private:
	struct DataCopyRecord
	{
		uintp tag;
		uint32 byteCount;
		const void *data;
	};

	static intp Proc(void *context, unsigned int msg, uintp, intp lparam)
	{
		CRecordingEditorWindow *editor = static_cast<CRecordingEditorWindow *>(context);
		const DataCopyRecord *record = reinterpret_cast<const DataCopyRecord *>(lparam);
		if (msg != 74 || !record || record->tag != 0 || record->byteCount == 0)
			return 0;
		const char *bytes = static_cast<const char *>(record->data);
		if (bytes[record->byteCount - 1] != '\0')
			return 0;
		const std::string text(bytes);
		editor->m_Requests.push_back(text);
		for (const std::string &prefix : editor->m_Refused)
		{
			if (text.compare(0, prefix.size(), prefix) == 0)
				return 0;
		}
		return 1;
	}
};
