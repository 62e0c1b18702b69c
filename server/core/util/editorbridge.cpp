/*
 * Turns editing actions into text commands for the map editor and remembers how entities looked
 * when the editor last agreed with the game. The command builders pass their arguments through
 * SendFormatted to Editor_SendCommand, which looks the window up anew for each command, so no
 * connection is held between calls. The record table is separate from the sending: it is filled
 * per edict, read back by edict index and dropped as a whole. Nothing here updates a record after
 * a command succeeds; that is left to the caller.
 */
#include "server/core/util/editorbridge.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "server/core/entity/baseentity.h"
#include "tier0/dbg.h"
#include "tier0/platform.h"
#include "tier0/sys.h"

namespace
{
const char kEditorWindow[] = "Vavedodori_ShellMessageWnd";
const char kErrorCaption[] = "Editor_SendCommand Error";
// The data-copy message and its record.
constexpr unsigned int kDataCopyMessage = 74;
// The receiver gets the address of this record, so the order and width of the fields are part of
// the message. The text is borrowed, not copied.
struct DataCopyRecord
{
	uintp tag;
	uint32 byteCount;
	const void *data;
};
// vsnprintf cuts a longer command to 2047 characters plus the terminating zero, and the cut text
// is still sent.
constexpr int kCommandSize = 2048;
constexpr int kErrorTextSize = 1024;

// A modal message box for the user: there is no desktop here, so the
// caption and text are printed as a warning.
void ShowMessageBox(const char *caption, const char *text)
{
	Warning("%s: %s\n", caption, text);
}

// The format attribute lets the compiler check the arguments against the format; it counts from 1,
// so the format is parameter 2 and the values start at 3.
EditorSendResult SendFormatted(bool showErrors, const char *format, ...) __attribute__((format(printf, 2, 3)));
EditorSendResult SendFormatted(bool showErrors, const char *format, ...)
{
	char command[kCommandSize];
	va_list args;
	va_start(args, format);
	vsnprintf(command, sizeof(command), format, args);
	va_end(args);
	return Editor_SendCommand(command, showErrors);
}
} // namespace

EditorSendResult Editor_SendCommand(const char *command, bool showErrors)
{
	const char *text = command ? command : "";
	void *window = Sys_FindWindow(kEditorWindow, kEditorWindow);
	char error[kErrorTextSize];
	if (!window)
	{
		if (showErrors)
		{
			snprintf(error, sizeof(error),
				"Could not contact Vavedodori to send the command: \n\n\"%s\"\n\n Vavedodori does not appear to be running.",
				text);
			ShowMessageBox(kErrorCaption, error);
		}
		return EDITOR_NOT_RUNNING;
	}
	// The terminating zero is counted: "session_end" has 11 characters and gives a byteCount of
	// 12.
	const DataCopyRecord record = {0, static_cast<uint32>(strlen(text) + 1), text};
	// Any nonzero answer counts as acceptance; zero is reported as a refused command.
	if (Sys_SendMessage(window, kDataCopyMessage, 0, reinterpret_cast<intp>(&record)) != 0)
		return EDITOR_OK;
	if (showErrors)
	{
		snprintf(error, sizeof(error),
			"Vavedodori did not accept the command: \n\n\"%s\"\n\n Make sure the command is valid and that Vavedodori "
			"is still running properly.",
			text);
		ShowMessageBox(kErrorCaption, error);
	}
	return EDITOR_BAD_COMMAND;
}

EditorSendResult Editor_BeginEdit(const char *mapName, int mapVersion, bool showErrors)
{
	// A null name becomes empty text, since %s must not be given a null pointer.
	return SendFormatted(showErrors, "session_begin %s %d", mapName ? mapName : "", mapVersion);
}

EditorSendResult Editor_CheckMapVersion(const char *mapName, int mapVersion, bool showErrors)
{
	return SendFormatted(showErrors, "map_check_version %s %d", mapName ? mapName : "", mapVersion);
}

EditorSendResult Editor_CreateNode(const char *nodeClass, int nodeId, float x, float y, float z, bool showErrors)
{
	// %g keeps six significant digits and drops trailing zeros: 64.0 is sent as 64, and 1234.567
	// as 1234.57.
	return SendFormatted(showErrors, "node_create %s %d %g %g %g", nodeClass ? nodeClass : "", nodeId, x, y, z);
}

EditorSendResult Editor_CreateNodeLink(int startNodeId, int endNodeId, bool showErrors)
{
	return SendFormatted(showErrors, "nodelink_create %d %d", startNodeId, endNodeId);
}

EditorSendResult Editor_SetKeyValue(const char *classname, float x, float y, float z, const char *key,
	const char *value, bool showErrors)
{
	// Here %f writes six decimals, so 64 is sent as 64.000000. Key and value stand in quotes so
	// that they may contain spaces.
	return SendFormatted(showErrors, "entity_set_keyvalue %s %f %f %f \"%s\" \"%s\"", classname ? classname : "", x,
		y, z, key ? key : "", value ? value : "");
}

EditorSendResult Editor_RotateEntity(const char *classname, float x, float y, float z, float rotateX, float rotateY,
	float rotateZ, bool showErrors)
{
	return SendFormatted(showErrors, "entity_rotate_incremental %s %f %f %f %f %f %f", classname ? classname : "", x,
		y, z, rotateX, rotateY, rotateZ);
}

EditorSendResult Editor_DeleteNode(int nodeId, bool showErrors)
{
	return SendFormatted(showErrors, "node_delete %d", nodeId);
}

EditorSendResult Editor_DeleteNodeLink(int startNodeId, int endNodeId, bool showErrors)
{
	return SendFormatted(showErrors, "nodelink_delete %d %d", startNodeId, endNodeId);
}

EditorSendResult Editor_EndEdit(bool showErrors)
{
	return SendFormatted(showErrors, "session_end");
}

namespace
{
// The recorded identities, by edict index; allocated with the first record.
struct RecordedEntity
{
	bool recorded = false;
	Vector origin{0.0f, 0.0f, 0.0f};
	QAngle angles{0.0f, 0.0f, 0.0f};
	// An own copy of the text, so the name stays readable after the entity is gone.
	std::string classname;
};

std::unique_ptr<RecordedEntity[]> s_pRecordedEntities;
} // namespace

void Editor_RecordEntity(CBaseEntity *entity)
{
	if (!entity || !(entity->GetCapabilityFlags() & FCAP_WCEDIT_POSITION))
		return;
	const int index = entity->EntityIndex();
	if (index < 0 || index >= EDITOR_MAX_RECORDED_EDICTS)
		return;
	if (!s_pRecordedEntities)
		s_pRecordedEntities = std::make_unique<RecordedEntity[]>(EDITOR_MAX_RECORDED_EDICTS);
	// A later record for the same edict replaces the earlier one.
	RecordedEntity &record = s_pRecordedEntities[index];
	record.recorded = true;
	record.origin = entity->CurrentAbsOrigin();
	record.angles = entity->CurrentAbsAngles();
	record.classname = entity->GetClassname();
}

bool Editor_GetRecordedEntity(int edictIndex, Vector *origin, QAngle *angles, const char **classname)
{
	// The table and the range are tested before the slot is read; the flag then tells a filled
	// slot from one that has only its zero defaults.
	if (!s_pRecordedEntities || edictIndex < 0 || edictIndex >= EDITOR_MAX_RECORDED_EDICTS ||
		!s_pRecordedEntities[edictIndex].recorded)
		return false;
	const RecordedEntity &record = s_pRecordedEntities[edictIndex];
	if (origin)
		*origin = record.origin;
	if (angles)
		*angles = record.angles;
	// The pointer leads into the table: it holds only until this edict is recorded again or the
	// records are cleared.
	if (classname)
		*classname = record.classname.c_str();
	return true;
}

void Editor_ClearRecordedEntities()
{
	// Frees the whole table; the next record allocates a new one with every slot unrecorded.
	s_pRecordedEntities.reset();
}
