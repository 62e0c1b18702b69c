// The bridge to the map editor: developer commands that change the running
// map in the editor send it text commands through its message window
// ("Vavedodori_ShellMessageWnd", class and title), as a data-copy message
// (number 74: tag 0, the command's length plus its terminating zero, the
// text). This platform has no editor: no window is found, so every command
// answers EDITOR_NOT_RUNNING, and with errors reported a message box
// ("Editor_SendCommand Error", printed as a warning: there is no desktop
// either) names the command.
#pragma once

enum EditorSendResult
{
	EDITOR_OK = 0,            // the editor took the command
	EDITOR_NOT_RUNNING = 1,   // no editor window
	EDITOR_BAD_COMMAND = 2,   // the editor refused the command
};

EditorSendResult Editor_SendCommand(const char *command, bool showErrors);

// Each builder formats its command into 2048 characters and sends it.
EditorSendResult Editor_BeginEdit(const char *mapName, int mapVersion, bool showErrors);
EditorSendResult Editor_CheckMapVersion(const char *mapName, int mapVersion, bool showErrors);
EditorSendResult Editor_CreateNode(const char *nodeClass, int nodeId, float x, float y, float z, bool showErrors);
EditorSendResult Editor_CreateNodeLink(int startNodeId, int endNodeId, bool showErrors);
EditorSendResult Editor_SetKeyValue(const char *classname, float x, float y, float z, const char *key,
	const char *value, bool showErrors);
EditorSendResult Editor_RotateEntity(const char *classname, float x, float y, float z, float rotateX, float rotateY,
	float rotateZ, bool showErrors);
EditorSendResult Editor_DeleteNode(int nodeId, bool showErrors);
EditorSendResult Editor_DeleteNodeLink(int startNodeId, int endNodeId, bool showErrors);
EditorSendResult Editor_EndEdit(bool showErrors);

// Editor identities of entities. The editor finds its copy of an entity by
// the classname and origin the map gave it, so the position and angles an
// entity had when last in step with the editor are kept per edict (4096
// edicts, allocated with the first record): at map parse and after each
// accepted update. Only entities whose position may be edited live
// (capability FCAP_WCEDIT_POSITION) are recorded.
class CBaseEntity;
struct QAngle;
struct Vector;

#define EDITOR_MAX_RECORDED_EDICTS 4096
// The capability flag of an entity whose position may be edited live:
// FCAP_WCEDIT_POSITION (game_shared/entity/entityflags.h).

// Records the entity's origin, angles and classname (nothing for an entity
// without the capability or without an edict in range).
void Editor_RecordEntity(CBaseEntity *entity);
// The recorded origin, angles and classname of the edict; false when none
// was recorded.
bool Editor_GetRecordedEntity(int edictIndex, Vector *origin, QAngle *angles, const char **classname);
// Forgets every record (a new level).
void Editor_ClearRecordedEntities();
