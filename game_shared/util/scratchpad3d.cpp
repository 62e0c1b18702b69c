/*
 * Records drawings as commands in memory, writes them to a file and reads such a file back. The
 * drawing methods build commands on the heap and queue them on one list, which the pad owns. A
 * flush encodes that list, a type byte and a payload per command, appends it to the file and
 * empties the list. Loading runs the other way: the type byte picks the command class, whose Read
 * reports the bytes it used. Read and Write of a class must therefore agree field by field, and
 * loading fills the same list that a flush writes.
 */
#include "game_shared/util/scratchpad3d.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

#include "tier0/dbg.h"
#include "tier1/interface.h"

namespace
{
// How often and how long a flush or clear tries a file that does not open.
constexpr int kOpenRetryMs = 5;
// 1000 / 5 gives 200 attempts, so a file that stays closed to us holds the calling thread for at
// least a second.
constexpr int kOpenAttempts = 1000 / kOpenRetryMs;
// Bytes of one vertex on disk.
constexpr int kVertexBytes = 28;
// 1/255.1: a pixel byte to a colour component.
constexpr float kByteToColour = 0.0039200312f;

// Writes the lowest byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
// CByteReader::U32 puts the bytes together in the same order.
void PutU32(CUtlVector<unsigned char> &out, uint32 value)
{
	unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
		static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
	out.AddMultipleToTail(4, bytes);
}

void PutInt(CUtlVector<unsigned char> &out, int32 value)
{
	PutU32(out, static_cast<uint32>(value));
}

void PutFloat(CUtlVector<unsigned char> &out, float value)
{
	uint32 bits;
	// Copies the bit pattern, so a float comes back from the file bit for bit; a cast would
	// convert the value to an integer.
	memcpy(&bits, &value, sizeof(bits));
	PutU32(out, bits);
}

void PutByte(CUtlVector<unsigned char> &out, unsigned char value)
{
	out.AddToTail(value);
}

void PutVector(CUtlVector<unsigned char> &out, const Vector &v)
{
	PutFloat(out, v.x);
	PutFloat(out, v.y);
	PutFloat(out, v.z);
}

// Seven floats of 4 bytes, the 28 of kVertexBytes. A field added here has to be added to
// CByteReader::Vertex and to that constant, which bounds polygon counts.
void PutVertex(CUtlVector<unsigned char> &out, const ScratchPadVertex &vertex)
{
	PutVector(out, vertex.m_vPos);
	PutFloat(out, vertex.m_vColor.r);
	PutFloat(out, vertex.m_vColor.g);
	PutFloat(out, vertex.m_vColor.b);
	PutFloat(out, vertex.m_vColor.a);
}

// Reads fixed-size fields from a byte range; any read past its end marks it
// failed (and reads zeros).
class CByteReader
{
public:
	// Borrows the bytes without copying them, so they must outlive the reader.
	CByteReader(const unsigned char *data, int size) : m_pData(data), m_nSize(size) {}

	bool Failed() const { return m_bFailed; }
	int Used() const { return m_nPos; }
	int Left() const { return m_nSize - m_nPos; }

	bool Bytes(void *out, int count)
	{
		// Failure is sticky: after one read past the end, later reads fail too, even those that
		// would fit. The command readers can thus read all their fields and check once in Finish.
		// Comparing the count with Left() also avoids a sum of position and count that could
		// overflow.
		if (m_bFailed || count < 0 || count > Left())
		{
			m_bFailed = true;
			if (out && count > 0)
				memset(out, 0, static_cast<size_t>(count));
			return false;
		}
		// An empty text reads 0 bytes into a list that may have no storage, so memcpy is not
		// called with what could be a null pointer.
		if (count > 0)
			memcpy(out, m_pData + m_nPos, static_cast<size_t>(count));
		m_nPos += count;
		return true;
	}
	uint32 U32()
	{
		unsigned char b[4];
		if (!Bytes(b, 4))
			return 0;
		return static_cast<uint32>(b[0]) | (static_cast<uint32>(b[1]) << 8) | (static_cast<uint32>(b[2]) << 16) |
			   (static_cast<uint32>(b[3]) << 24);
	}
	int32 Int() { return static_cast<int32>(U32()); }
	float Float()
	{
		const uint32 bits = U32();
		float value;
		memcpy(&value, &bits, sizeof(value));
		return value;
	}
	unsigned char Byte()
	{
		unsigned char b = 0;
		Bytes(&b, 1);
		return b;
	}
	Vector Vec()
	{
		// Named locals fix the reading order. As constructor arguments the three calls could run
		// in any order, and the axes could be swapped.
		const float x = Float();
		const float y = Float();
		const float z = Float();
		return Vector(x, y, z);
	}
	ScratchPadVertex Vertex()
	{
		ScratchPadVertex vertex;
		vertex.m_vPos = Vec();
		vertex.m_vColor.r = Float();
		vertex.m_vColor.g = Float();
		vertex.m_vColor.b = Float();
		vertex.m_vColor.a = Float();
		return vertex;
	}

private:
	const unsigned char *m_pData;
	int m_nSize;
	int m_nPos = 0;
	bool m_bFailed = false;
};

// Turns the reader's state into the result Read promises: the payload bytes used, which the loader
// adds to its offset, or -1 for a truncated record.
int Finish(const CByteReader &reader)
{
	return reader.Failed() ? -1 : reader.Used();
}
} // namespace

// ---------------------------------------------------------------------------
// Vertex lists

ScratchPadVertexList::ScratchPadVertexList(int count)
{
	// A zero or negative count leaves the list empty.
	if (count > 0)
		m_Verts.SetCount(count);
}

ScratchPadVertexList::ScratchPadVertexList(const Vector *positions, int count, const ScratchPadColor &colour)
{
	for (int i = 0; i < count; ++i)
		m_Verts.AddToTail(ScratchPadVertex(positions[i], colour));
}

// ---------------------------------------------------------------------------
// Commands

class CScratchPad3D::CCommand_Point final : public CScratchPad3D::CBaseCommand
{
public:
	CCommand_Point() : CBaseCommand(SCRATCHPAD_COMMAND_POINT) {}
	// The payload is 4 + 28 = 32 bytes; the type byte in front is already consumed by the loader,
	// as it is for the other commands.
	int Read(const unsigned char *data, int size) override
	{
		CByteReader reader(data, size);
		m_flPointSize = reader.Float();
		m_Vert = reader.Vertex();
		return Finish(reader);
	}
	void Write(CUtlVector<unsigned char> &out) const override
	{
		PutFloat(out, m_flPointSize);
		PutVertex(out, m_Vert);
	}

	float m_flPointSize = 0.0f;
	ScratchPadVertex m_Vert;
};

// A segment between two vertices that carry their own colours; the payload is 56 bytes.
class CScratchPad3D::CCommand_Line final : public CScratchPad3D::CBaseCommand
{
public:
	CCommand_Line() : CBaseCommand(SCRATCHPAD_COMMAND_LINE) {}
	int Read(const unsigned char *data, int size) override
	{
		CByteReader reader(data, size);
		m_Verts[0] = reader.Vertex();
		m_Verts[1] = reader.Vertex();
		return Finish(reader);
	}
	void Write(CUtlVector<unsigned char> &out) const override
	{
		PutVertex(out, m_Verts[0]);
		PutVertex(out, m_Verts[1]);
	}

	ScratchPadVertex m_Verts[2];
};

// A vertex count followed by that many vertices, so the payload is 4 + 28 * count bytes; an empty
// polygon is valid and takes 4.
class CScratchPad3D::CCommand_Polygon final : public CScratchPad3D::CBaseCommand
{
public:
	CCommand_Polygon() : CBaseCommand(SCRATCHPAD_COMMAND_POLYGON) {}
	int Read(const unsigned char *data, int size) override
	{
		CByteReader reader(data, size);
		// Dividing the bytes left, not multiplying the count, keeps the test below free of
		// overflow. With 83 bytes left, 83 / 28 is 2, so a count of 3 is refused.
		const int32 count = reader.Int();
		// The count is bounded by the bytes that could hold its vertices: a
		// negative or too large one fails before anything is allocated.
		if (reader.Failed() || count < 0 || count > reader.Left() / kVertexBytes)
			return -1;
		m_Verts.SetCount(count);
		for (int i = 0; i < count; ++i)
			m_Verts[i] = reader.Vertex();
		return Finish(reader);
	}
	void Write(CUtlVector<unsigned char> &out) const override
	{
		PutInt(out, m_Verts.Count());
		for (const ScratchPadVertex &vertex : m_Verts)
			PutVertex(out, vertex);
	}

	CUtlVector<ScratchPadVertex> m_Verts;
};

// Sixteen floats, 64 bytes with no count in front, in the order ScratchPadSetMapping fills them.
class CScratchPad3D::CCommand_Matrix final : public CScratchPad3D::CBaseCommand
{
public:
	CCommand_Matrix() : CBaseCommand(SCRATCHPAD_COMMAND_MATRIX) {}
	int Read(const unsigned char *data, int size) override
	{
		CByteReader reader(data, size);
		for (float &value : m_Matrix)
			value = reader.Float();
		return Finish(reader);
	}
	void Write(CUtlVector<unsigned char> &out) const override
	{
		for (float value : m_Matrix)
			PutFloat(out, value);
	}

	// Row after row.
	float m_Matrix[16] = {};
};

// A state number and its value, stored as two 32-bit integers without checking either.
class CScratchPad3D::CCommand_RenderState final : public CScratchPad3D::CBaseCommand
{
public:
	CCommand_RenderState() : CBaseCommand(SCRATCHPAD_COMMAND_RENDERSTATE) {}
	int Read(const unsigned char *data, int size) override
	{
		CByteReader reader(data, size);
		m_State = reader.Int();
		m_Val = reader.Int();
		return Finish(reader);
	}
	void Write(CUtlVector<unsigned char> &out) const override
	{
		PutInt(out, m_State);
		PutInt(out, m_Val);
	}

	int32 m_State = 0;
	int32 m_Val = 0;
};

// A length, that many characters and a fixed block of 56 bytes for the parameters. "Hi" is stored
// with its zero as 3 characters, so its payload is 4 + 3 + 56 = 63 bytes.
class CScratchPad3D::CCommand_Text final : public CScratchPad3D::CBaseCommand
{
public:
	CCommand_Text() : CBaseCommand(SCRATCHPAD_COMMAND_TEXT) {}
	int Read(const unsigned char *data, int size) override
	{
		CByteReader reader(data, size);
		const int32 length = reader.Int();
		// Bounded by the bytes left; a negative length fails.
		if (reader.Failed() || length < 0 || length > reader.Left())
			return -1;
		// The length is already known to fit the remaining bytes, so a damaged file cannot ask for
		// a huge allocation here.
		m_Text.SetCount(length);
		reader.Bytes(m_Text.Base(), length);
		// Whatever the file holds, the text in memory ends in a zero.
		if (length == 0 || m_Text[length - 1] != '\0')
			m_Text.AddToTail('\0');
		m_Params.m_vColor = reader.Vec();
		m_Params.m_flAlpha = reader.Float();
		m_Params.m_bSolidBackground = reader.Byte() != 0;
		m_Params.m_bOutline = reader.Byte() != 0;
		// The flag bytes are padded so that the floats after them start at a multiple of 4 within
		// the parameter block: two flags take 2 padding bytes, a single flag takes 3. The contents
		// are ignored.
		unsigned char padding[3];
		reader.Bytes(padding, 2);
		m_Params.m_vPos = reader.Vec();
		m_Params.m_bCentered = reader.Byte() != 0;
		reader.Bytes(padding, 3);
		const Vector angles = reader.Vec();
		m_Params.m_vAngles = QAngle(angles.x, angles.y, angles.z);
		m_Params.m_bTwoSided = reader.Byte() != 0;
		reader.Bytes(padding, 3);
		m_Params.m_flLetterWidth = reader.Float();
		// The parameters are read without checks in between; if the block is cut short, the sticky
		// failure turns the result into -1 and the loader discards the command.
		return Finish(reader);
	}
	// The order and the zero bytes mirror Read exactly. The count includes the terminating zero,
	// so the stored length is one more than the visible text.
	void Write(CUtlVector<unsigned char> &out) const override
	{
		PutInt(out, m_Text.Count());
		out.AddMultipleToTail(m_Text.Count(), reinterpret_cast<const unsigned char *>(m_Text.Base()));
		PutVector(out, m_Params.m_vColor);
		PutFloat(out, m_Params.m_flAlpha);
		PutByte(out, m_Params.m_bSolidBackground ? 1 : 0);
		PutByte(out, m_Params.m_bOutline ? 1 : 0);
		PutByte(out, 0);
		PutByte(out, 0);
		PutVector(out, m_Params.m_vPos);
		PutByte(out, m_Params.m_bCentered ? 1 : 0);
		PutByte(out, 0);
		PutByte(out, 0);
		PutByte(out, 0);
		PutVector(out, Vector(m_Params.m_vAngles.x, m_Params.m_vAngles.y, m_Params.m_vAngles.z));
		PutByte(out, m_Params.m_bTwoSided ? 1 : 0);
		PutByte(out, 0);
		PutByte(out, 0);
		PutByte(out, 0);
		PutFloat(out, m_Params.m_flLetterWidth);
	}

	// The text with its terminating zero.
	CUtlVector<char> m_Text;
	ScratchPadTextParams m_Params;
};

// ---------------------------------------------------------------------------
// The pad

CScratchPad3D::CScratchPad3D(const char *fileName, IFileSystem *fileSystem)
	: m_pFileSystem(fileSystem), m_pFileName(fileName)
{
}

// Frees queued commands without writing them; ScratchPadRelease is the way out that flushes first.
CScratchPad3D::~CScratchPad3D()
{
	DeleteCommands();
}

// The pad deletes itself, so it must have been made with new, as CreateScratchPad does, and must
// not be used afterwards.
void CScratchPad3D::ScratchPadRelease()
{
	ScratchPadFlush();
	delete this;
}

void CScratchPad3D::DeleteCommands()
{
	for (CBaseCommand *command : m_Commands)
		delete command;
	m_Commands.RemoveAll();
}

// Takes ownership: the command must come from new and is deleted by DeleteCommands. Flushing is
// left to the caller, so that several commands can be queued before one write.
void CScratchPad3D::AddCommand(CBaseCommand *command)
{
	m_Commands.AddToTail(command);
}

void CScratchPad3D::AutoFlush()
{
	if (m_bAutoFlush)
		ScratchPadFlush();
}

// The loader switches on this byte, so command numbers have to stay within 0 to 255 and keep their
// meaning for existing files.
void CScratchPad3D::EncodeCommand(const CBaseCommand &command, CUtlVector<unsigned char> &out)
{
	PutByte(out, static_cast<unsigned char>(command.m_iCommand & 0xFF));
	command.Write(out);
}

FileHandle_t CScratchPad3D::OpenWithRetry(const char *mode)
{
	// Without a file system or a name, retrying could not help, so this returns at once with no
	// wait and no warning.
	if (!m_pFileSystem || !m_pFileName)
		return FILESYSTEM_INVALID_HANDLE;
	for (int attempt = 0; attempt < kOpenAttempts; ++attempt)
	{
		FileHandle_t file = m_pFileSystem->Open(m_pFileName, mode);
		if (file != FILESYSTEM_INVALID_HANDLE)
			return file;
		// The viewer may hold the file for a moment.
		std::this_thread::sleep_for(std::chrono::milliseconds(kOpenRetryMs));
	}
	Warning("Scratch pad: could not open %s; its records are dropped.\n", m_pFileName);
	return FILESYSTEM_INVALID_HANDLE;
}

void CScratchPad3D::ScratchPadFlush()
{
	// Append mode keeps the records of earlier flushes, so the file grows into one continuous
	// stream of commands.
	FileHandle_t file = OpenWithRetry("ab+");
	if (file != FILESYSTEM_INVALID_HANDLE)
	{
		// Everything is encoded into one buffer first, so the file is held open for one write and
		// not for a write per command.
		CUtlVector<unsigned char> bytes;
		for (const CBaseCommand *command : m_Commands)
			EncodeCommand(*command, bytes);
		if (bytes.Count() > 0)
			m_pFileSystem->Write(bytes.Base(), bytes.Count(), file);
		m_pFileSystem->Close(file);
	}
	// Runs whether or not the file opened. Commands kept after a successful write would be written
	// again by the next flush, and after a failed open they would pile up.
	DeleteCommands();
}

void CScratchPad3D::ScratchPadClear()
{
	// Opening for writing truncates the file; closing it straight away leaves it empty. Queued
	// commands go as well, so nothing drawn before the clear shows up later.
	FileHandle_t file = OpenWithRetry("wb");
	if (file != FILESYSTEM_INVALID_HANDLE)
		m_pFileSystem->Close(file);
	DeleteCommands();
}

void CScratchPad3D::ScratchPadSetAutoFlush(bool autoFlush)
{
	m_bAutoFlush = autoFlush;
	// Switching it on writes what is already queued; switching it off writes nothing.
	AutoFlush();
}

// Queues a matrix that maps the input box onto the output box, axis by axis, as output = input *
// scale + translate. With input 10 to 20 and output -100 to 100, scale is 200 / 10 = 20 and
// translate is -100 - 10 * 20 = -300, so input 15 lands on 0.
void CScratchPad3D::ScratchPadSetMapping(const Vector &inputMin, const Vector &inputMax, const Vector &outputMin,
	const Vector &outputMax)
{
	CCommand_Matrix *command = new CCommand_Matrix;
	float scale[3];
	float translate[3];
	for (int axis = 0; axis < 3; ++axis)
	{
		float span = inputMax[axis] - inputMin[axis];
		// A flat input box would divide by zero. Its span becomes 0.001, so the scale is large but
		// finite: an output range of 200 gives about 200000.
		if (fabsf(span) < 0.0001f)
			span = 0.001f;
		scale[axis] = (outputMax[axis] - outputMin[axis]) / span;
		translate[axis] = outputMin[axis] - inputMin[axis] * scale[axis];
	}
	// Row after row, the scales sit on the diagonal and the translations end the first three rows
	// (3, 7, 11). The other elements stay at the zero the command starts with.
	float *m = command->m_Matrix;
	m[0] = scale[0];
	m[3] = translate[0];
	m[5] = scale[1];
	m[7] = translate[1];
	m[10] = scale[2];
	m[11] = translate[2];
	m[15] = 1.0f;
	AddCommand(command);
	AutoFlush();
}

void CScratchPad3D::ScratchPadDrawPoint(const ScratchPadVertex &vertex, float pointSize)
{
	CCommand_Point *command = new CCommand_Point;
	command->m_flPointSize = pointSize;
	command->m_Vert = vertex;
	AddCommand(command);
	AutoFlush();
}

void CScratchPad3D::ScratchPadDrawLine(const ScratchPadVertex &a, const ScratchPadVertex &b)
{
	CCommand_Line *command = new CCommand_Line;
	command->m_Verts[0] = a;
	command->m_Verts[1] = b;
	AddCommand(command);
	AutoFlush();
}

void CScratchPad3D::ScratchPadDrawPolygon(const ScratchPadVertexList &vertices)
{
	CCommand_Polygon *command = new CCommand_Polygon;
	// The vertices are copied, so the caller's list may be a temporary, as it is in DrawRect.
	command->m_Verts.CopyArray(vertices.m_Verts.Base(), vertices.m_Verts.Count());
	AddCommand(command);
	AutoFlush();
}

void CScratchPad3D::DrawRect(int fixedAxis, float fixedValue, const Vector2D &mins, const Vector2D &maxs,
	const Vector &colour)
{
	// The two free axes in the order of the operation's name.
	const int a = fixedAxis == 0 ? 1 : 0;
	// Axis 0 leaves 1 and 2 (YZ), axis 1 leaves 0 and 2 (XZ), axis 2 leaves 0 and 1 (XY). The x of
	// mins and maxs goes to the first of the pair, the y to the second.
	const int b = fixedAxis == 2 ? 1 : 2;
	// The corners go round the rectangle; listing them row by row would make the polygon cross
	// itself.
	const float corners[4][2] = {{mins.x, mins.y}, {mins.x, maxs.y}, {maxs.x, maxs.y}, {maxs.x, mins.y}};
	ScratchPadVertexList list(4);
	for (int i = 0; i < 4; ++i)
	{
		Vector position(0.0f, 0.0f, 0.0f);
		position[fixedAxis] = fixedValue;
		position[a] = corners[i][0];
		position[b] = corners[i][1];
		list.m_Verts[i] = ScratchPadVertex(position, ScratchPadColor(colour));
	}
	ScratchPadDrawPolygon(list);
}

void CScratchPad3D::ScratchPadDrawRectYZ(float x, const Vector2D &mins, const Vector2D &maxs, const Vector &colour)
{
	DrawRect(0, x, mins, maxs, colour);
}

void CScratchPad3D::ScratchPadDrawRectXZ(float y, const Vector2D &mins, const Vector2D &maxs, const Vector &colour)
{
	DrawRect(1, y, mins, maxs, colour);
}

void CScratchPad3D::ScratchPadDrawRectXY(float z, const Vector2D &mins, const Vector2D &maxs, const Vector &colour)
{
	DrawRect(2, z, mins, maxs, colour);
}

void CScratchPad3D::ScratchPadDrawWireframeBox(const Vector &mins, const Vector &maxs, const Vector &colour)
{
	const ScratchPadColor c(colour);
	// Bits 0, 1 and 2 of the index choose max over min for x, y and z: corner 5 (binary 101) is
	// max x, min y, max z.
	auto corner = [&](int i) {
		return Vector((i & 1) ? maxs.x : mins.x, (i & 2) ? maxs.y : mins.y, (i & 4) ? maxs.z : mins.z);
	};
	// The twelve edges: corners that differ in exactly one axis bit.
	for (int i = 0; i < 8; ++i)
	{
		for (int bit = 1; bit < 8; bit <<= 1)
		{
			// Starting an edge only at the corner whose bit is clear draws it once: 8 corners with
			// 3 bits make 24 pairs, and half are skipped. Corner 0 starts three edges, corner 7
			// none.
			if (i & bit)
				continue;
			// The lines are queued directly because ScratchPadDrawLine may flush, which would open
			// the file twelve times for one box.
			CCommand_Line *command = new CCommand_Line;
			command->m_Verts[0] = ScratchPadVertex(corner(i), c);
			command->m_Verts[1] = ScratchPadVertex(corner(i | bit), c);
			AddCommand(command);
		}
	}
	AutoFlush();
}

void CScratchPad3D::ScratchPadDrawText(const char *text, const ScratchPadTextParams &params)
{
	CCommand_Text *command = new CCommand_Text;
	// A null text is recorded as an empty one, which still stores its terminating zero.
	const char *source = text ? text : "";
	command->m_Text.CopyArray(source, static_cast<int>(strlen(source)) + 1);
	command->m_Params = params;
	AddCommand(command);
	AutoFlush();
}

void CScratchPad3D::ScratchPadSetRenderState(int state, int value)
{
	CCommand_RenderState *command = new CCommand_RenderState;
	command->m_State = state;
	command->m_Val = value;
	// Queued without a flush, so even with automatic flushing on, the state waits in memory and is
	// written together with the next command that flushes.
	AddCommand(command);
}

void CScratchPad3D::ScratchPadDrawImageRGBA(const unsigned char *pixels, int width, int height, int pitchBytes,
	bool outlinePixels, bool outlineImage, const Vector *corners)
{
	// Without corners from the caller, the image covers a square of 200 by 200 units centred on
	// the origin in the plane z = 0. A caller's array must hold four vectors.
	const Vector defaultCorners[4] = {Vector(-100.0f, -100.0f, 0.0f), Vector(-100.0f, 100.0f, 0.0f),
		Vector(100.0f, 100.0f, 0.0f), Vector(100.0f, -100.0f, 0.0f)};
	const Vector *c = corners ? corners : defaultCorners;

	// Each cell goes through ScratchPadDrawPolygon, so with flushing on a 64 by 64 image would
	// open the file 4096 times. The setting is restored before the final AutoFlush.
	const bool autoFlush = m_bAutoFlush;
	m_bAutoFlush = false;

	// Row r runs from left(r) to right(r); the cell (x, y) spans a quarter of
	// four such points.
	auto cellCorner = [&](int x, int y) {
		// The first pixel row starts at corner 1 and ends at corner 2; the last row's far edge
		// runs from corner 0 to corner 3. For a 4 by 4 image and the default corners, point (2, 1)
		// has v = 0.25 and u = 0.5: left is (-100, 50), right is (100, 50), and the result is (0,
		// 50).
		const float v = height > 0 ? static_cast<float>(y) / static_cast<float>(height) : 0.0f;
		const float u = width > 0 ? static_cast<float>(x) / static_cast<float>(width) : 0.0f;
		const Vector left = c[1] + (c[0] - c[1]) * v;
		const Vector right = c[2] + (c[3] - c[2]) * v;
		return left + (right - left) * u;
	};
	auto drawCells = [&](bool white) {
		// Without usable pixels no cells are drawn, but the render states and a requested image
		// outline are still queued.
		if (!pixels || width <= 0 || height <= 0)
			return;
		// Rounds the pitch down to a whole number of four-byte pixels: 10 becomes 8.
		const int stride = pitchBytes & ~3;
		for (int y = 0; y < height; ++y)
		{
			const unsigned char *row = pixels + static_cast<ptrdiff_t>(stride) * y;
			for (int x = 0; x < width; ++x)
			{
				const unsigned char *pixel = row + 4 * x;
				// The fourth byte of a pixel is not read. A byte of 255 becomes about 0.9996, just
				// under full intensity.
				const ScratchPadColor colour = white ? ScratchPadColor(1.0f, 1.0f, 1.0f)
					: ScratchPadColor(pixel[0] * kByteToColour, pixel[1] * kByteToColour, pixel[2] * kByteToColour);
				ScratchPadVertexList cell(4);
				cell.m_Verts[0] = ScratchPadVertex(cellCorner(x, y), colour);
				cell.m_Verts[1] = ScratchPadVertex(cellCorner(x + 1, y), colour);
				cell.m_Verts[2] = ScratchPadVertex(cellCorner(x + 1, y + 1), colour);
				cell.m_Verts[3] = ScratchPadVertex(cellCorner(x, y + 1), colour);
				ScratchPadDrawPolygon(cell);
			}
		}
	};

	// The file keeps the queue order, so a state has to be queued before the polygons it is meant
	// for: 1 ahead of the coloured cells, 0 ahead of the white outlines.
	ScratchPadSetRenderState(SCRATCHPAD_RS_FILLMODE, 1);
	drawCells(false);
	if (outlinePixels)
	{
		ScratchPadSetRenderState(SCRATCHPAD_RS_FILLMODE, 0);
		drawCells(true);
	}
	if (outlineImage)
	{
		ScratchPadSetRenderState(SCRATCHPAD_RS_FILLMODE, 0);
		ScratchPadVertexList outline(c, 4, ScratchPadColor(1.0f, 1.0f, 1.0f));
		ScratchPadDrawPolygon(outline);
	}

	m_bAutoFlush = autoFlush;
	AutoFlush();
}

void CScratchPad3D::ScratchPadDrawImageGray(const unsigned char *pixels, int width, int height, int pitchBytes,
	bool outlinePixels, bool outlineImage, const Vector *corners)
{
	// Expands the gray bytes into a temporary four-byte image and reuses the RGBA path. The buffer
	// can go when this returns, because the commands hold colours and positions and no pixel
	// pointers.
	CUtlVector<unsigned char> rgba;
	if (pixels && width > 0 && height > 0)
	{
		rgba.SetCount(width * height * 4);
		for (int y = 0; y < height; ++y)
		{
			for (int x = 0; x < width; ++x)
			{
				// The source rows are pitchBytes apart, while the copy is packed; hence the pitch
				// of width * 4 in the call below.
				const unsigned char g = pixels[static_cast<ptrdiff_t>(pitchBytes) * y + x];
				unsigned char *out = rgba.Base() + 4 * (y * width + x);
				out[0] = g;
				out[1] = g;
				out[2] = g;
				out[3] = 0;
			}
		}
	}
	// An empty buffer means unusable input; passing null lets the RGBA method skip the cells yet
	// still draw the image outline.
	ScratchPadDrawImageRGBA(rgba.Count() ? rgba.Base() : nullptr, width, height, width * 4, outlinePixels,
		outlineImage, corners);
}

// Appends the decoded commands to the list. On an unknown type or a truncated payload it returns
// false, and the commands decoded before that point stay. Zero bytes are a valid, empty pad.
bool CScratchPad3D::ScratchPadLoadFromMemory(const unsigned char *data, int size)
{
	int used = 0;
	while (used < size)
	{
		const int type = data[used++];
		CBaseCommand *command = nullptr;
		switch (type)
		{
		case SCRATCHPAD_COMMAND_POINT:
			command = new CCommand_Point;
			break;
		case SCRATCHPAD_COMMAND_LINE:
			command = new CCommand_Line;
			break;
		case SCRATCHPAD_COMMAND_POLYGON:
			command = new CCommand_Polygon;
			break;
		case SCRATCHPAD_COMMAND_MATRIX:
			command = new CCommand_Matrix;
			break;
		case SCRATCHPAD_COMMAND_RENDERSTATE:
			command = new CCommand_RenderState;
			break;
		case SCRATCHPAD_COMMAND_TEXT:
			command = new CCommand_Text;
			break;
		default:
			return false;
		}
		// The command is offered all remaining bytes and reports how many it used, which is where
		// the next type byte lies. A point at offset 0 uses 1 + 32 bytes, so the next record
		// starts at 33.
		const int payload = command->Read(data + used, size - used);
		if (payload < 0)
		{
			// Not yet on the list, so nothing else would free it.
			delete command;
			return false;
		}
		used += payload;
		AddCommand(command);
	}
	return true;
}

bool CScratchPad3D::ScratchPadLoad()
{
	// Clears the list before the first check, so a failed load does not leave earlier commands
	// behind.
	DeleteCommands();
	if (!m_pFileSystem || !m_pFileName)
		return false;
	// Opened once without the retry loop: a missing file is reported by the result straight away.
	FileHandle_t file = m_pFileSystem->Open(m_pFileName, "rb");
	if (file == FILESYSTEM_INVALID_HANDLE)
		return false;
	const unsigned int size = m_pFileSystem->Size(file);
	// A pad larger than the reader's int range is not one of ours.
	if (size > 0x7FFFFFFFu)
	{
		m_pFileSystem->Close(file);
		return false;
	}
	CUtlVector<unsigned char> bytes;
	bytes.SetCount(static_cast<int>(size));
	const int got = size ? m_pFileSystem->Read(bytes.Base(), static_cast<int>(size), file) : 0;
	m_pFileSystem->Close(file);
	// A short read is refused as a whole and not decoded up to where it ends.
	if (got != static_cast<int>(size))
		return false;
	return ScratchPadLoadFromMemory(bytes.Base(), bytes.Count());
}

// ---------------------------------------------------------------------------
// Creation

namespace
{
// Returns null when the module does not load or lacks the interface. On success the module stays
// loaded, because the returned object's code lives in it.
IFileSystem *LoadPadFileSystem(SysModuleHandle *moduleOut)
{
	SysModuleHandle module = Module_Load("filesystem_stdio");
	if (!module)
		return nullptr;
	InterfaceFactory factory = Module_GetFactory(module);
	IFileSystem *fileSystem =
		factory ? static_cast<IFileSystem *>(factory(FILESYSTEM_INTERFACE_VERSION, nullptr)) : nullptr;
	if (!fileSystem)
	{
		Module_Unload(module);
		return nullptr;
	}
	if (moduleOut)
		*moduleOut = module;
	return fileSystem;
}
} // namespace

// Gives one line of text per command. The casts rely on m_iCommand matching the real class, which
// the command constructors ensure by passing a fixed number.
std::string ScratchPadDescribeCommand(const CScratchPad3D::CBaseCommand &command)
{
	char line[64];
	switch (command.m_iCommand)
	{
	case SCRATCHPAD_COMMAND_POINT:
		return "point";
	case SCRATCHPAD_COMMAND_LINE:
		return "line";
	case SCRATCHPAD_COMMAND_POLYGON:
		snprintf(line, sizeof(line), "polygon %d",
			static_cast<const CScratchPad3D::CCommand_Polygon &>(command).m_Verts.Count());
		return line;
	case SCRATCHPAD_COMMAND_MATRIX:
		return "matrix";
	case SCRATCHPAD_COMMAND_RENDERSTATE:
	{
		const auto &state = static_cast<const CScratchPad3D::CCommand_RenderState &>(command);
		snprintf(line, sizeof(line), "renderstate %d %d", state.m_State, state.m_Val);
		return line;
	}
	case SCRATCHPAD_COMMAND_TEXT:
	{
		// The text ends at its first zero (a loaded text always has one).
		const CUtlVector<char> &text = static_cast<const CScratchPad3D::CCommand_Text &>(command).m_Text;
		return "text \"" + std::string(text.Base(), strnlen(text.Base(), static_cast<size_t>(text.Count()))) + "\"";
	}
	default:
		snprintf(line, sizeof(line), "unknown %d", command.m_iCommand);
		return line;
	}
}

IFileSystem *ScratchPad3D_SetupFileSystem()
{
	return LoadPadFileSystem(nullptr);
}

IScratchPad3D *CreateScratchPad(const char *fileName)
{
	IFileSystem *fileSystem = LoadPadFileSystem(nullptr);
	if (!fileSystem)
		return nullptr;
	CScratchPad3D *pad = new CScratchPad3D(fileName, fileSystem);
	// Empties a file left from an earlier pad, so the new one does not append to old drawings. If
	// the file cannot be opened, this waits out the retries and the pad is returned all the same.
	pad->ScratchPadClear();
	return pad;
}
