// The debug 3-D scratch pad: code records points, lines, polygons, text,
// images and coordinate mappings, and the pad appends them as binary records
// to a file that a separate viewer reads and draws (the viewer may read while
// the game keeps appending). The same recorder is built into both game
// libraries; `zyrscratch FILE` prints a pad's records.
//
// File format: nothing but a sequence of records, each one type byte then
// that type's payload; no header, count or checksum. Numbers are 32-bit
// little-endian floats or integers.
//
//   type  record       payload
//   0     point        point size (float); one vertex
//   1     line         two vertices
//   2     polygon      vertex count n (int32); n vertices
//   3     matrix       16 floats, a 4 by 4 matrix row after row
//   4     renderstate  state number (int32); value (int32)
//   5     text         length L (int32, counting the terminating zero); L
//                      bytes of text with the zero; text parameters (56 bytes)
//
// A vertex is 28 bytes: x, y, z, then red, green, blue, alpha (0 to 1).
// Text parameters (56 bytes): 0 colour r g b; 12 alpha; 16 solid-background
// byte; 17 outline byte; 18 two padding bytes; 20 position x y z; 32 centred
// byte; 33 three padding bytes; 36 angles pitch yaw roll; 48 two-sided byte;
// 49 three padding bytes; 52 letter width. Padding is written as zeros and
// ignored when read.
//
// Render state 0 is the fill mode (1 filled polygons, 0 outlines); state 1 is
// set to 1 by the arrow drawing; other states are stored for the viewer.
//
// Recording: with auto-flush on (the default) every recording call writes
// its records at once; ScratchPadSetRenderState records without flushing.
// A flush appends ("ab+") and closes the file so the viewer sees whole
// records; a clear empties it ("wb"). A file that cannot be opened is tried
// again every 5 ms for at most a second, then the pad warns naming it and
// drops the records.
//
// Loading (the viewer's side) reads the file back into the command list. A
// bad file (an unknown type, a record cut short, a negative count or length,
// or one larger than the bytes left) fails the load; the records read before
// it stay in the list.
#pragma once

#include <string>

#include "engine/ifilesystem.h"
#include "tier1/utlvector.h"
#include "tier1/vector.h"
#include "tier1/vector2d.h"

struct ScratchPadColor
{
	ScratchPadColor() = default;
	ScratchPadColor(float red, float green, float blue, float alpha = 1.0f) : r(red), g(green), b(blue), a(alpha) {}
	explicit ScratchPadColor(const Vector &rgb, float alpha = 1.0f) : r(rgb.x), g(rgb.y), b(rgb.z), a(alpha) {}

	float r = 0.0f;
	float g = 0.0f;
	float b = 0.0f;
	float a = 1.0f;
};

struct ScratchPadVertex
{
	ScratchPadVertex() = default;
	ScratchPadVertex(const Vector &position, const ScratchPadColor &colour) : m_vPos(position), m_vColor(colour) {}

	Vector m_vPos{0.0f, 0.0f, 0.0f};
	ScratchPadColor m_vColor;
};

// An owned array of vertices.
class ScratchPadVertexList
{
public:
	ScratchPadVertexList() = default;
	// count vertices at the origin, black, alpha 1.
	explicit ScratchPadVertexList(int count);
	// Each position with the one colour.
	ScratchPadVertexList(const Vector *positions, int count, const ScratchPadColor &colour);

	CUtlVector<ScratchPadVertex> m_Verts;
};

struct ScratchPadTextParams
{
	Vector m_vColor{1.0f, 1.0f, 1.0f};
	float m_flAlpha = 1.0f;
	bool m_bSolidBackground = true;
	bool m_bOutline = true;
	Vector m_vPos{0.0f, 0.0f, 0.0f};
	bool m_bCentered = true;
	QAngle m_vAngles{0.0f, 0.0f, 0.0f};
	bool m_bTwoSided = true;
	float m_flLetterWidth = 3.0f;
};

// The record types of the file.
enum
{
	SCRATCHPAD_COMMAND_POINT = 0,
	SCRATCHPAD_COMMAND_LINE,
	SCRATCHPAD_COMMAND_POLYGON,
	SCRATCHPAD_COMMAND_MATRIX,
	SCRATCHPAD_COMMAND_RENDERSTATE,
	SCRATCHPAD_COMMAND_TEXT,
	SCRATCHPAD_COMMAND_COUNT
};

// The render states.
#define SCRATCHPAD_RS_FILLMODE 0
#define SCRATCHPAD_RS_ZRANGE 1

// Size of the text parameters on disk.
#define SCRATCHPAD_TEXT_PARAMS_BYTES 56

class IScratchPad3D
{
public:
	virtual ~IScratchPad3D() = default;
	// Flushes, then destroys the pad.
	virtual void ScratchPadRelease() = 0;
	virtual void ScratchPadSetMapping(const Vector &inputMin, const Vector &inputMax, const Vector &outputMin,
		const Vector &outputMax) = 0;
	virtual bool ScratchPadGetAutoFlush() = 0;
	virtual void ScratchPadSetAutoFlush(bool autoFlush) = 0;
	virtual void ScratchPadDrawPoint(const ScratchPadVertex &vertex, float pointSize) = 0;
	virtual void ScratchPadDrawLine(const ScratchPadVertex &a, const ScratchPadVertex &b) = 0;
	virtual void ScratchPadDrawPolygon(const ScratchPadVertexList &vertices) = 0;
	virtual void ScratchPadDrawRectYZ(float x, const Vector2D &mins, const Vector2D &maxs, const Vector &colour) = 0;
	virtual void ScratchPadDrawRectXZ(float y, const Vector2D &mins, const Vector2D &maxs, const Vector &colour) = 0;
	virtual void ScratchPadDrawRectXY(float z, const Vector2D &mins, const Vector2D &maxs, const Vector &colour) = 0;
	virtual void ScratchPadDrawWireframeBox(const Vector &mins, const Vector &maxs, const Vector &colour) = 0;
	virtual void ScratchPadDrawText(const char *text, const ScratchPadTextParams &params) = 0;
	virtual void ScratchPadSetRenderState(int state, int value) = 0;
	virtual void ScratchPadClear() = 0;
	virtual void ScratchPadFlush() = 0;
	// corners: four corners or null (a 200-unit square around the origin).
	virtual void ScratchPadDrawImageGray(const unsigned char *pixels, int width, int height, int pitchBytes,
		bool outlinePixels, bool outlineImage, const Vector *corners) = 0;
	virtual void ScratchPadDrawImageRGBA(const unsigned char *pixels, int width, int height, int pitchBytes,
		bool outlinePixels, bool outlineImage, const Vector *corners) = 0;
};

class CScratchPad3D final : public IScratchPad3D
{
public:
	// One recorded command: its type (only the low byte is written) and a
	// render cache a viewer may fill (always empty when recording).
	class CBaseCommand
	{
	public:
		explicit CBaseCommand(int type) : m_iCommand(type) {}
		virtual ~CBaseCommand() = default;
		// Reads the payload from data (at most size bytes); the bytes used,
		// or -1 for a payload that is cut short or malformed.
		virtual int Read(const unsigned char *data, int size) = 0;
		// Appends the payload.
		virtual void Write(CUtlVector<unsigned char> &out) const = 0;

		int m_iCommand;
		void *m_pCachedRenderData = nullptr;
	};

	class CCommand_Point;
	class CCommand_Line;
	class CCommand_Polygon;
	class CCommand_Matrix;
	class CCommand_RenderState;
	class CCommand_Text;

	// A pad writing the file (kept by pointer: the caller keeps the name
	// alive) through the file system; auto-flush on. Nothing is written
	// until the first flush or clear.
	CScratchPad3D(const char *fileName, IFileSystem *fileSystem);
	~CScratchPad3D() override;
	CScratchPad3D(const CScratchPad3D &) = delete;
	CScratchPad3D &operator=(const CScratchPad3D &) = delete;

	void ScratchPadRelease() override;
	void ScratchPadSetMapping(const Vector &inputMin, const Vector &inputMax, const Vector &outputMin,
		const Vector &outputMax) override;
	bool ScratchPadGetAutoFlush() override { return m_bAutoFlush; }
	void ScratchPadSetAutoFlush(bool autoFlush) override;
	void ScratchPadDrawPoint(const ScratchPadVertex &vertex, float pointSize) override;
	void ScratchPadDrawLine(const ScratchPadVertex &a, const ScratchPadVertex &b) override;
	void ScratchPadDrawPolygon(const ScratchPadVertexList &vertices) override;
	void ScratchPadDrawRectYZ(float x, const Vector2D &mins, const Vector2D &maxs, const Vector &colour) override;
	void ScratchPadDrawRectXZ(float y, const Vector2D &mins, const Vector2D &maxs, const Vector &colour) override;
	void ScratchPadDrawRectXY(float z, const Vector2D &mins, const Vector2D &maxs, const Vector &colour) override;
	void ScratchPadDrawWireframeBox(const Vector &mins, const Vector &maxs, const Vector &colour) override;
	void ScratchPadDrawText(const char *text, const ScratchPadTextParams &params) override;
	void ScratchPadSetRenderState(int state, int value) override;
	void ScratchPadClear() override;
	void ScratchPadFlush() override;
	void ScratchPadDrawImageGray(const unsigned char *pixels, int width, int height, int pitchBytes,
		bool outlinePixels, bool outlineImage, const Vector *corners) override;
	void ScratchPadDrawImageRGBA(const unsigned char *pixels, int width, int height, int pitchBytes,
		bool outlinePixels, bool outlineImage, const Vector *corners) override;

	// Reads the file back into the command list (the recorded ones are
	// dropped first). False when it cannot be opened or is not a whole
	// sequence of good records; what was read before a bad record stays.
	bool ScratchPadLoad();
	// Reads records from memory in the same way (the loader's core).
	bool ScratchPadLoadFromMemory(const unsigned char *data, int size);

	// The commands recorded and not yet written (or loaded).
	const CUtlVector<CBaseCommand *> &Commands() const { return m_Commands; }
	// Encodes one command as it is written to the file (type byte first).
	static void EncodeCommand(const CBaseCommand &command, CUtlVector<unsigned char> &out);

private:
	void AddCommand(CBaseCommand *command);
	void DeleteCommands();
	void AutoFlush();
	// Opens the file with retries (every 5 ms, at most a second); null and a
	// warning naming it when it never opens.
	FileHandle_t OpenWithRetry(const char *mode);
	void DrawRect(int fixedAxis, float fixedValue, const Vector2D &mins, const Vector2D &maxs, const Vector &colour);

	IFileSystem *m_pFileSystem;
	const char *m_pFileName;
	CUtlVector<CBaseCommand *> m_Commands;
	bool m_bAutoFlush = true;
};

// One line naming a command as the pad tool (zyrscratch) prints it:
// "point", "line", "polygon <n>", "matrix", "renderstate <state> <value>",
// "text \"<text>\"".
std::string ScratchPadDescribeCommand(const CScratchPad3D::CBaseCommand &command);

// Loads "filesystem_stdio", takes its "VFileSystem017" and creates a pad on
// it that clears the file at once; none when the module cannot be loaded or
// lacks the interface (the module is unloaded again then).
IScratchPad3D *CreateScratchPad(const char *fileName);
// The same file system alone, on the same failure rules.
IFileSystem *ScratchPad3D_SetupFileSystem();
