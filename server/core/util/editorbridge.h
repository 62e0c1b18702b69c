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
