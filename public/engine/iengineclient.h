// The engine's services to the client library ("VEngineClient012").
#pragma once

#include "tier0/platform.h"
#include "tier1/vector.h"

#define VENGINE_CLIENT_INTERFACE_VERSION "VEngineClient012"

// What the engine tells the client about a connected player.
struct EnginePlayerInfo
{
	char m_szName[32];   // terminated
	int32 m_nUserID;     // the server's user id
	uint32 m_CustomFiles[4]; // checksums of the player's custom files; 0 for none
	bool m_bFakePlayer;  // a bot the server runs
	bool m_bIsHLTV;      // a broadcast relay
	char m_szIdentity[33]; // the player's lasting identity: 32 characters, terminated
};

class CSpeechSentence;
class INetChannelInfo;
class IMaterialSystem;
class ISpatialQuery;
struct Matrix4x4;
struct EngineModel;
struct TextMessageRecord;

// Where and how a numbered notify line is shown (Con_NXPrintf).
struct ConNPrintInfo
{
	int index;          // line number
	float timeToLive;   // seconds
	float color[3];     // red, green, blue, 0 to 1
	bool fixedWidthFont;
};

class IEngineClient
{
public:
	// The player of a client index (1 .. maximum clients); false when the
	// slot holds no player.
	virtual bool GetPlayerInfo(int clientIndex, EnginePlayerInfo *info) = 0;
	// The arguments of the console command being run: their count (the
	// command's name included) and each one ("" past the last).
	virtual int Cmd_Argc() = 0;
	virtual const char *Cmd_Argv(int index) = 0;
	// Queues console text to run as the client's (a command line).
	virtual void ClientCmd(const char *text) = 0;
	// Fires the client events the engine has queued (once a frame).
	virtual void FireEvents() = 0;

	// The angles the local client looks along (pitch, yaw, roll in degrees):
	// input turns them, user commands carry them, and the server may force
	// them (its player's fix-angle mode).
	virtual void GetViewAngles(QAngle &angles) = 0;
	virtual void SetViewAngles(const QAngle &angles) = 0;
	// The entity index of the local client's player (its client index); 0
	// when there is none.
	virtual int GetLocalPlayer() = 0;
	// Whether the local client is in a level and has its first snapshot.
	virtual bool IsInGame() = 0;
	// Whether the local client is connected to a server (also while it
	// loads a level, before it is in the game).
	virtual bool IsConnected() { return false; }
	// The engine's current tick.
	virtual int GetTickCount() = 0;
	// Sends a console command to the server as the local client's (one line,
	// "\n" ended); reliable ones always arrive. The host runs both kinds.
	virtual void ServerCmd(const char *text, bool reliable) = 0;
	// The level's occlusion limits: occludees larger than the first area
	// (screen fraction) and occluders smaller than the second are not used.
	virtual void SetOcclusionParameters(float maxOccludeeArea, float minOccluderArea) {}
	// Switches the map's occluder of that index on or off (a map without
	// occluders has nothing to switch).
	virtual void ActivateOccluder(int occluderIndex, bool active) {}
	// The material system the engine draws through from now on (the real
	// one, or its stub while a frame is stubbed).
	virtual void DrawThroughMaterialSystem(IMaterialSystem *materials) {}
	// The game directory the file system's names start from; "" when the
	// engine has none.
	virtual const char *GetGameDirectory() { return ""; }
	// The running level's entity text, as the map holds it ("" without a
	// level).
	virtual const char *GetMapEntitiesString() { return ""; }
	// The running level's name ("" without a level).
	virtual const char *GetLevelName() { return ""; }
	// The engine's script tokenizer: the token at data into token (at most
	// maxLength - 1 characters); the text after it, or null at the end (an
	// engine without one ends every text at once).
	virtual const char *ParseFile(const char *data, char *token, int maxLength)
	{
		if (token && maxLength > 0)
			token[0] = '\0';
		return nullptr;
	}
	// Whether the engine is playing back a recorded demo, and whether it
	// plays it as a time demo (every frame as fast as it can, to time the
	// drawing). The host records no demos: both false.
	virtual bool IsPlayingDemo() { return false; }
	virtual bool IsPlayingTimeDemo() { return false; }
	// Whether the engine watches a broadcast relay of a game.
	virtual bool IsHLTV() { return false; }
	// Whether the engine is drawing its loading image (between levels).
	virtual bool IsDrawingLoadingImage() { return false; }
	// Whether the engine's console is shown (it then takes every key).
	virtual bool Con_IsVisible() { return false; }
	// A key event as from the keyboard: its binding runs (key numbers 241 to
	// 245 are the mouse buttons).
	virtual void Key_Event(int keyNumber, int down) {}
	// The client index of the player with that user id, 0 for none.
	virtual int GetPlayerForUserID(int userId) { return 0; }
	// Shows a formatted text on the numbered line of the engine's console
	// notify area (the movement's and prediction's debug lines).
	virtual void Con_NPrintf(int position, const char *format, ...) __attribute__((format(printf, 3, 4))) {}
	// The same on the line info->index, shown for info->timeToLive seconds in
	// info->color, in a fixed-width font when asked.
	virtual void Con_NXPrintf(const ConNPrintInfo *info, const char *format, ...)
		__attribute__((format(printf, 3, 4)))
	{
	}
	// The screen's size in pixels (0, 0 without one).
	virtual void GetScreenSize(int &width, int &height) { width = height = 0; }
	// The DirectX support level of the graphics hardware (80, 81, 90, ...).
	virtual int GetDXSupportLevel() { return 0; }
	// The level's ambient light colour (each component 0..1 for ordinary light).
	virtual void GetAmbientLightColor(Vector &colour) { colour.Init(0.0f, 0.0f, 0.0f); }
	// Whether the frame being drawn is one a screenshot is taken of.
	virtual bool IsTakingScreenshot() { return false; }
	// Whether the level runs as a menu background, and whether the engine is
	// in its editing mode: either keeps the HUD's crosshair off.
	virtual bool IsLevelMainMenuBackground() { return false; }
	virtual bool IsInEditMode() { return false; }
	// Save memory for the client's share of a saved game: count elements of
	// size bytes, zero-filled (null without any); the engine frees what it
	// keeps with the saved game.
	virtual void *SaveAllocMemory(size_t count, size_t size) { return nullptr; }
	virtual void SaveFreeMemory(void *memory) {}
	// Lip-sync: the sentence of an audio source (its phonemes and emphasis;
	// none when the source has none) and the source's length in seconds.
	virtual CSpeechSentence *GetSentence(int source) { return nullptr; }
	virtual float GetSentenceLength(int source) { return 0.0f; }
	// Copies a file of the write directory to another name there (a peer's
	// downloaded custom file into the place it is used from). False, with
	// nothing written, when the source is missing, larger than the engine
	// takes, or not a file of the destination's kind (a ".wav" destination
	// needs a readable wave header), or the write fails.
	virtual bool CopyLocalFile(const char *source, const char *destination) { return false; }
	// Whether the game is paused.
	virtual bool IsPaused() { return false; }
	// The channel to the server (engine/inetchannelinfo.h); null while not
	// connected.
	virtual INetChannelInfo *GetNetChannelInfo() { return nullptr; }
	// The screen's width over its height (4:3 without a screen).
	virtual float GetScreenAspectRatio()
	{
		int width = 0, height = 0;
		GetScreenSize(width, height);
		return width > 0 && height > 0 ? static_cast<float>(width) / static_cast<float>(height) : 4.0f / 3.0f;
	}
	// Before the screen-space effects of a view: the engine keeps the view's
	// rectangle as it is before colour correction, and may ask for the
	// effects to be left out of this frame.
	virtual void GrabPreColorCorrectedFrame(int x, int y, int width, int height) {}
	virtual bool ShouldSkipScreenSpaceEffects() { return false; }
	// The index of a decal in the engine's decal list, numbered as the server
	// precached it; -1 for a name not in the list.
	virtual int DecalIndexByName(const char *name) { return -1; }
	// The name of a decal index ("" for an index the engine does not know).
	virtual const char *DecalNameByIndex(int index) { return ""; }
	// Whether a world box touches the view frustum seen through an area's
	// portals, and whether the view's occluders hide it. The bodies answer
	// as an engine that sees everything.
	virtual bool DoesBoxTouchAreaFrustum(const Vector &mins, const Vector &maxs, int area) { return true; }
	virtual bool IsOccluded(const Vector &mins, const Vector &maxs) { return false; }
	// Whether a world box lies in the potentially visible area of the view's
	// cluster, and whether the view's frustum culls it. The bodies answer as
	// an engine that sees everything.
	virtual bool IsBoxInViewCluster(const Vector &mins, const Vector &maxs) { return true; }
	virtual bool CullBox(const Vector &mins, const Vector &maxs) { return false; }
	// The world-to-screen matrix of the view being drawn (rows: screen x and
	// y, -1..1 with y up, then depth, then w; divide by w): the innermost
	// 3-D view pushed, between views the last one. Null before any 3-D view.
	virtual const Matrix4x4 *WorldToScreenMatrix() { return nullptr; }
	// The title-text entry of a name (letter case ignored), null when the
	// table has none.
	virtual const TextMessageRecord *TextMessageGet(const char *name) { return nullptr; }
	// The language of the engine's user interface ("english", ...), cut to
	// the buffer and terminated.
	virtual void GetUILanguage(char *buffer, int size)
	{
		if (buffer && size > 0)
			buffer[0] = '\0';
	}
	// The name of the key bound to a command ("+jump" and "jump" alike, letter
	// case ignored), lower case without "KEY_" ("space"); null when no key
	// is bound to it.
	virtual const char *Key_LookupBinding(const char *binding) { return nullptr; }
	// A sentence's caption text by its index: its name, then each word of
	// the sentence, separated by single spaces; false (the buffer emptied)
	// for an index the engine does not know.
	virtual bool GetSentenceCaptionText(int sentenceIndex, char *buffer, int size)
	{
		if (buffer && size > 0)
			buffer[0] = '\0';
		return false;
	}

	// The loaded level's leaves (public/engine/ispatialquery.h): how many
	// there are (0 without a level), the tree query over them (null without
	// a level), and the area of a set of leaves: the area they all lie in,
	// -1 when they lie in more than one or a leaf number is not the level's
	// (0 for an empty set).
	virtual int GetLevelLeafCount() { return 0; }
	virtual ISpatialQuery *GetBSPTreeQuery() { return nullptr; }
	virtual int GetLeavesArea(const int *leaves, int count) { return 0; }
	// The world's light at a point, each component clamped to 0..1 when
	// asked. The body answers as an engine with a fully lit world.
	virtual Vector GetLightForPoint(const Vector &point, bool clamp) { return Vector(1.0f, 1.0f, 1.0f); }
	// The world's light at a point as GetLightForPoint gives it, with the six
	// colours of the ambient light cube there (+x, -x, +y, -y, +z, -z) when
	// cube is given. The body answers the point's light for every side.
	virtual Vector GetLightForPointWithCube(const Vector &point, bool clamp, Vector *cube)
	{
		const Vector light = GetLightForPoint(point, clamp);
		if (cube)
			for (int i = 0; i < 6; ++i)
				cube[i] = light;
		return light;
	}
	// The map's game lumps, told apart by a 32-bit identifier (its four
	// letters, the first the most significant byte): the version and size in
	// bytes of a lump (0 and 0 when the map has none), and its bytes into a
	// buffer of at least the lump's size (false when the map has no such lump
	// or it cannot be read). The bodies answer as a map without lumps.
	virtual int GetGameLumpVersion(int lumpId) { return 0; }
	virtual int GetGameLumpSize(int lumpId) { return 0; }
	virtual bool LoadGameLump(int lumpId, void *buffer, int size) { return false; }
	// Loads a model by its path for the client's own use (prop: a prop
	// model) and answers its record; null when it cannot. The body loads
	// nothing.
	virtual const EngineModel *LoadModel(const char *name, bool prop) { return nullptr; }
	// The current value of an animated light style (0 .. 63), 1 for the
	// normal brightness; the body answers every style at 1.
	virtual float LightStyleValue(int style) { return 1.0f; }
	// The dynamic lights' sum at a point (0..1 each), as seen by a surface
	// facing along normal (null: from every side). The body has none.
	virtual void ComputeDynamicLighting(const Vector &point, const Vector *normal, Vector &colour)
	{
		colour.Init(0.0f, 0.0f, 0.0f);
	}
	// Converts a linear colour (three floats) to the screen's gamma space;
	// linear and gamma may be the same array.
	virtual void LinearToGamma(const float *linear, float *gamma)
	{
		for (int i = 0; i < 3; ++i)
			gamma[i] = linear[i];
	}
	// The world surface a line from start to end meets first: the light on
	// it and its material's base colour (0..1 each); false when the line
	// meets none (both then white). The body answers as an engine whose
	// world the line misses.
	virtual bool TraceLineMaterialAndLighting(const Vector &start, const Vector &end, Vector &diffuseLight,
		Vector &baseColour)
	{
		diffuseLight.Init(1.0f, 1.0f, 1.0f);
		baseColour.Init(1.0f, 1.0f, 1.0f);
		return false;
	}

protected:
	~IEngineClient() = default;
};
