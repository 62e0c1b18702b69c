/*
 * Runs a material system in software: it keeps textures, materials, matrices and render targets,
 * and turns draws into work for a CPU rasteriser. Meshes and screen rectangles become clip-space
 * vertices with a plain index list, DrawPrimitives chooses shader and state, and Rasterize fills
 * the current target. Targets whose format has a working copy are drawn there as RGBA8888, and
 * each draw is rounded to what the format can hold. Binding a material makes and runs its proxies,
 * so it belongs before the draw. Lookups return pointers into lists that this class owns until it
 * is destroyed.
 */
#include "host/render/materialsystem.h"

#include "host/render/shadersystem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>
#include <utility>
#include <cstdlib>
#include <cstring>

#include "engine/icvar.h"
#include "engine/ifilesystem.h"
#include "engine/imaterialproxy.h"
#include "host/core/hostfilesystem.h"
#include "host/core/journal.h"
#include "host/render/colorcorrectionsystem.h"
#include "tier0/dbg.h"
#include "tier1/clamptoint.h"
#include "tier1/convar.h"
#include "tier1/halffloat.h"
#include "tier1/mathlib.h"
#include "tier1/keyvalues.h"
#include "tier1/tgareader.h"
#include "tier1/utlbytebuffer.h"
#include "vstdlib/cvar.h"
#include "vstdlib/ikeyvaluessystem.h"

namespace
{
ConVar host_mat_dxlevel("host_mat_dxlevel", "90", FCVAR_UNLINKED,
	"DirectX support level the host's material system reports (80, 81, 90, 95)");
ConVar host_mat_hdrtype("host_mat_hdrtype", "0", FCVAR_UNLINKED,
	"HDR type the host's material system reports: 0 none, 1 integer, 2 float");
ConVar host_journal_render("host_journal_render", "0", FCVAR_UNLINKED,
	"1: the journal notes each clear, draw and copy of the host's renderer (kind render)");
ConVar host_render_threads("host_render_threads", "1", FCVAR_UNLINKED,
	"Threads the host's renderer fills its bands of rows with (1 to 64; the pixels are the same for any count)");
ConVar host_mat_refuse_hdr_targets("host_mat_refuse_hdr_targets", "0", FCVAR_UNLINKED,
	"1: the host's material system refuses RGBA16161616 and RGBA16161616F render targets");
ConVar host_mat_dxt("host_mat_dxt", "0", FCVAR_UNLINKED,
	"1: textures loaded from TGA files are kept as DXT1 (opaque) or DXT5 (with alpha), each mip level encoded");

constexpr int MAX_MATRIX_STACK = 32;

// Whether the byte may stand beside a word of key-value text: a quote, a
// brace, white space or the end.
bool IsWordEdge(char c)
{
	return c == '\0' || c == '"' || c == '{' || c == '}' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the word (compared without case) first stands whole in the text at
// or after from; npos when it does not.
size_t FindWordNoCase(std::string_view text, std::string_view word, size_t from)
{
	// The size test comes first because the loop below compares word.size() bytes at a time and
	// relies on that many being left in the text.
	if (word.empty() || text.size() < word.size())
		return std::string_view::npos;
	for (size_t at = from; at + word.size() <= text.size(); ++at)
	{
		if (strncasecmp(text.data() + at, word.data(), word.size()) != 0)
			continue;
		// Either end of the text counts as an edge. Looking for "Sine" in "TextureSine" matches
		// the letters at 7, but the byte before them is an "e", so the search moves on.
		const char before = at == 0 ? '\0' : text[at - 1];
		const char after = at + word.size() == text.size() ? '\0' : text[at + word.size()];
		if (IsWordEdge(before) && IsWordEdge(after))
			return at;
	}
	return std::string_view::npos;
}

// Each proxy of a "Proxies" block as the material's file (text, when there
// is one) spells it. Key names are shared symbols that keep the spelling the
// first key of those letters had, in any file, and the library's proxy
// names match only as spelt: each name is found, whatever its case, after
// the file's "Proxies", in the block's order (a block from an included file
// keeps the symbol's spelling).
std::vector<std::string> ProxySpellings(const KeyValues *block, const char *text)
{
	std::vector<std::string> names;
	const std::string_view source = text ? std::string_view(text) : std::string_view();
	// With no text, or no "Proxies" in it, this is npos and stays so: each name then falls back to
	// the spelling its key carries.
	size_t from = FindWordNoCase(source, "Proxies", 0);
	for (const KeyValues *proxy = block->FirstBlockChild(); proxy; proxy = proxy->NextBlockSibling())
	{
		const std::string_view name = proxy->GetKeyNameText();
		const size_t at = from == std::string_view::npos ? from : FindWordNoCase(source, name, from);
		if (at == std::string_view::npos)
		{
			names.emplace_back(name);
			continue;
		}
		names.emplace_back(source.substr(at, name.size()));
		// Moving past the match lets a block that names the same proxy twice find each one in
		// turn. A name that was not found leaves the position alone, so the names after it can
		// still match.
		from = at + name.size();
	}
	return names;
}

// The variables whose text names a texture to load.
const char *const TEXTURE_VARS[] = {"$basetexture", "$texture2", "$normalmap", "$bumpmap", "$detail", "$envmap"};

bool IsTextureVar(const char *name)
{
	for (const char *var : TEXTURE_VARS)
	{
		if (!strcasecmp(var, name))
			return true;
	}
	return false;
}

bool IsValidFormat(int imageFormat)
{
	return imageFormat >= 0 && imageFormat < NUM_IMAGE_FORMATS;
}

bool IsHdrFormat(int imageFormat)
{
	return imageFormat == IMAGE_FORMAT_RGBA16161616 || imageFormat == IMAGE_FORMAT_RGBA16161616F;
}

// A name a material or texture may have: 1 to 255 characters, no "..".
bool IsUsableName(const char *name)
{
	if (!name || !name[0] || strlen(name) > 255)
		return false;
	// Names are joined into paths below "materials/", and a ".." would step out of that folder.
	return !strstr(name, "..");
}

// Reads a whole file of the game's files (at most maxBytes); false when it
// is missing, empty or larger. With noFile, set when there is no such file.
bool ReadGameFile(IFileSystem *fileSystem, const std::string &path, int maxBytes, std::vector<uint8> &bytes,
	bool *noFile = nullptr)
{
	if (noFile)
		*noFile = false;
	if (!fileSystem)
		return false;
	FileHandle_t file = fileSystem->Open(path.c_str(), "rb", "GAME");
	if (!file)
	{
		if (noFile)
			*noFile = true;
		return false;
	}
	const unsigned int size = fileSystem->Size(file);
	// An empty file fails here. As the size is held to maxBytes, an int, the casts to int for the
	// read below cannot overflow.
	bool ok = size > 0 && size <= static_cast<unsigned int>(maxBytes);
	if (ok)
	{
		bytes.resize(size);
		ok = fileSystem->Read(bytes.data(), static_cast<int>(size), file) == static_cast<int>(size);
	}
	// Reached after a failed read as well. The buffer then keeps its new length with only part of
	// the file in it, so callers must go by the result and not by the buffer's size.
	fileSystem->Close(file);
	return ok;
}

// Parses "[a b c]" (1 to 4 floats) or "{r g b}" (bytes, scaled to 0..1);
// false for anything else.
bool ParseVector(const char *text, float *values, int &count)
{
	const char open = text[0];
	const char close = open == '[' ? ']' : open == '{' ? '}' : 0;
	if (!close)
		return false;
	const char *p = text + 1;
	// The numbers are read one at a time up to the closing bracket. Text that ends without one
	// stops the loop too, since strtof then uses no characters and the parse fails. On failure
	// values may already be partly written, so it counts only when the result is true.
	count = 0;
	for (;;)
	{
		while (*p == ' ' || *p == '\t')
			++p;
		if (*p == close)
			break;
		// Tested before the number is read, so one too many makes the parse fail instead of
		// writing past the end of values.
		if (count == IMaterialVar::MAX_VECTOR_SIZE)
			return false;
		char *end = nullptr;
		const float value = strtof(p, &end);
		if (end == p)
			return false;
		// Only the brace form is scaled: "{255 51 0}" gives 1, 0.2 and 0, while "[255 51 0]" keeps
		// 255, 51 and 0.
		values[count++] = open == '{' ? value / 255.0f : value;
		p = end;
	}
	// Here p stands on the closing bracket, and the text must end right after it. "[1 2] " with a
	// trailing space is therefore no vector, and neither is the empty "[]".
	return count > 0 && p[1] == 0;
}

// Render targets keep their own format; the image library has no converter
// for RGB565 (a 16-bit word, red in the low five bits, blue in the high ones)
// or RGBA16161616F (four half floats, 1.0 full intensity), nor one into
// RGBA16161616 (colour where 4096 is full intensity, alpha where 65535 is
// opaque), all formats of targets the client makes: the host encodes those
// itself.
void WriteWord16(uint8 *dst, uint32 value)
{
	// Low byte first, written byte by byte, so the layout in the pixel does not depend on the
	// processor's byte order and the destination needs no alignment.
	dst[0] = static_cast<uint8>(value);
	dst[1] = static_cast<uint8>(value >> 8);
}

// One RGBA8888 colour as a pixel of the target's format.
bool EncodeTargetPixel(const uint8 rgba[4], ImageFormat format, uint8 *pixel)
{
	if (format == IMAGE_FORMAT_RGB565)
	{
		// Full red alone becomes 255 >> 3 = 31 in the low five bits, the word 0x001F. The low bits
		// of each channel are dropped, which is why a colour may read back slightly different.
		WriteWord16(pixel, (uint32(rgba[2] >> 3) << 11) | (uint32(rgba[1] >> 2) << 5) | uint32(rgba[0] >> 3));
		return true;
	}
	if (format == IMAGE_FORMAT_RGBA16161616)
	{
		// A colour byte of 255 gives 4096 and 128 gives 2056. Alpha below uses the whole range of
		// the word instead: 255 gives 65535 and 128 gives 32896.
		for (int i = 0; i < 3; ++i)
			WriteWord16(pixel + 2 * i, uint32(rgba[i]) * 4096 / 255);
		WriteWord16(pixel + 6, uint32(rgba[3]) * 65535 / 255);
		return true;
	}
	if (format == IMAGE_FORMAT_RGBA16161616F)
	{
		for (int i = 0; i < 4; ++i)
			WriteWord16(pixel + 2 * i, FloatToHalf(rgba[i] / 255.0f));
		return true;
	}
	return ConvertImageFormat(rgba, IMAGE_FORMAT_RGBA8888, pixel, format, 1, 1);
}

// RGBA8888 colours (tightly packed) as count pixels of the target's format,
// the format chosen once for the run: the host's own encoders pixel by
// pixel, the image library's a row at a time.
void EncodeTargetPixels(const uint8 *rgba, ImageFormat format, uint8 *pixels, size_t count)
{
	if (format == IMAGE_FORMAT_RGBA16161616 || format == IMAGE_FORMAT_RGB565 ||
		format == IMAGE_FORMAT_RGBA16161616F)
	{
		const int bytes = ImageFormat_BytesPerPixel(format);
		for (size_t i = 0; i < count; ++i, rgba += 4, pixels += bytes)
			EncodeTargetPixel(rgba, format, pixels);
		return;
	}
	if (ImageRowConverter_t convert = GetRowConverterFromRGBA8888(format))
	{
		// The converter takes its count as an int, so a long run goes through in pieces of 1048576
		// pixels. The last piece is whatever is left.
		const size_t run = 1 << 20;
		for (size_t first = 0; first < count; first += run)
		{
			const size_t n = count - first < run ? count - first : run;
			convert(rgba + first * 4, pixels + first * ImageFormat_BytesPerPixel(format), static_cast<int>(n));
		}
		return;
	}
	// Neither the host's encoders nor a row converter covers the format, so each pixel goes
	// through the general conversion alone: slow, but with the same entry point as a single pixel.
	const int bytes = ImageFormat_BytesPerPixel(format);
	for (size_t i = 0; i < count; ++i)
		EncodeTargetPixel(rgba + i * 4, format, pixels + i * bytes);
}

// A rectangle of the target's pixels as RGBA8888 (tightly packed).
bool DecodeTargetPixels(const uint8 *src, ImageFormat format, uint8 *rgba, int width, int height, int srcStride)
{
	// The half floats are read by hand as two bytes each, low byte first, matching what
	// WriteWord16 stores. Rows start srcStride bytes apart in the source, while the output is
	// packed without gaps.
	if (format == IMAGE_FORMAT_RGBA16161616F)
	{
		for (int y = 0; y < height; ++y)
		{
			const uint8 *row = src + static_cast<size_t>(y) * srcStride;
			for (int i = 0; i < width * 4; ++i, ++rgba)
			{
				const float value = HalfToFloat(static_cast<uint16>(row[2 * i] | (row[2 * i + 1] << 8)));
				// Clamped to 0..1 (a NaN reads as 0) and rounded.
				const float clamped = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
				*rgba = static_cast<uint8>(clamped * 255.0f + 0.5f);
			}
		}
		return true;
	}
	if (format != IMAGE_FORMAT_RGB565)
		return ConvertImageFormat(src, format, rgba, IMAGE_FORMAT_RGBA8888, width, height, srcStride);
	for (int y = 0; y < height; ++y)
	{
		const uint8 *row = src + static_cast<size_t>(y) * srcStride;
		for (int x = 0; x < width; ++x, rgba += 4)
		{
			const uint32 word = row[2 * x] | (uint32(row[2 * x + 1]) << 8);
			const uint32 r = word & 31, g = (word >> 5) & 63, b = (word >> 11) & 31;
			// The top bits are repeated in the low ones so that the full value reaches 255: 31
			// gives 248 | 7 = 255, and 16 gives 128 | 4 = 132. A plain shift would leave white at
			// 248.
			rgba[0] = static_cast<uint8>((r << 3) | (r >> 2));
			rgba[1] = static_cast<uint8>((g << 2) | (g >> 4));
			rgba[2] = static_cast<uint8>((b << 3) | (b >> 2));
			// The format holds no alpha, so each pixel reads as opaque.
			rgba[3] = 255;
		}
	}
	return true;
}

// Per channel, the byte a target's format gives back for each byte written
// (decode(encode(value))), for the formats with a working copy; made once.
struct FormatRounding
{
	uint8 m_Table[4][256];
	bool m_bExact; // every value comes back as written
};

const FormatRounding *RoundingOf(ImageFormat format)
{
	// Filled by the constructor of a function-local static: the work is done on first use, and the
	// language makes sure that it is done once even when several threads arrive together.
	struct Tables
	{
		FormatRounding m_Rounding[NUM_IMAGE_FORMATS];
		Tables()
		{
			for (int f = 0; f < NUM_IMAGE_FORMATS; ++f)
			{
				const ImageFormat format = ImageFormat(f);
				if (!CHostTexture::HasWorkingFormat(format))
					continue;
				FormatRounding &rounding = m_Rounding[f];
				rounding.m_bExact = true;
				for (int channel = 0; channel < 4; ++channel)
				{
					for (int value = 0; value < 256; ++value)
					{
						// One channel is varied while the other colours stay 0 and alpha stays
						// 255. A table per channel is enough only because each channel of these
						// formats is taken to round by itself, without regard to the others.
						uint8 rgba[4] = {0, 0, 0, 255}, pixel[16] = {}, back[4] = {};
						rgba[channel] = static_cast<uint8>(value);
						EncodeTargetPixel(rgba, format, pixel);
						DecodeTargetPixels(pixel, format, back, 1, 1, 0);
						// For RGB565 a red of 100 is stored as 12 and read back as 96 | 3 = 99, so
						// the red table holds 99 at 100. Its alpha table is 255 throughout, as the
						// format has no alpha, and that alone makes the rounding inexact.
						rounding.m_Table[channel][value] = back[channel];
						rounding.m_bExact = rounding.m_bExact && back[channel] == value;
					}
				}
			}
		}
	};
	static const Tables tables;
	// Null stands for a format without a working copy. Its table was skipped above and must not be
	// read.
	return CHostTexture::HasWorkingFormat(format) ? &tables.m_Rounding[format] : nullptr;
}

void RoundPixels(const FormatRounding &rounding, uint8 *rgba, size_t pixels)
{
	// When every byte survives the format unchanged the tables are identities, so the walk over
	// the pixels is left out.
	if (rounding.m_bExact)
		return;
	for (size_t i = 0; i < pixels; ++i, rgba += 4)
	{
		for (int channel = 0; channel < 4; ++channel)
			rgba[channel] = rounding.m_Table[channel][rgba[channel]];
	}
}

// Sets a variable from a material file's text: a vector, an integer, a
// float, a texture name or a string.
void SetVarFromText(CHostMaterialSystem &system, CHostMaterialVar &var, const char *text)
{
	float vector[IMaterialVar::MAX_VECTOR_SIZE];
	int count = 0;
	// The forms are tried from the strictest to the loosest: vector, whole number, decimal number,
	// texture, plain string. The order decides the type a variable gets, and readers such as the
	// frame count look at that type.
	if (ParseVector(text, vector, count))
	{
		var.SetVecValue(vector, count);
		return;
	}
	char *end = nullptr;
	// Without this test an empty text would count as parsed to its end and become the integer 0
	// instead of an empty string.
	if (text[0])
	{
		const long integer = strtol(text, &end, 10);
		// A number counts only if it uses the whole text. "12" becomes an integer, "1.5" stops
		// strtol at the dot and is read again as a float, and "12 " with a trailing space ends up
		// as a string. Where long has 64 bits, "3000000000" is past the int range and becomes a
		// float.
		if (*end == 0 && integer >= INT32_MIN && integer <= INT32_MAX)
		{
			var.SetIntValue(static_cast<int>(integer));
			return;
		}
		const float value = strtof(text, &end);
		if (*end == 0)
		{
			var.SetFloatValue(value);
			return;
		}
	}
	if (IsTextureVar(var.GetName()))
	{
		// When no such texture is found the variable falls through to a string, so the material
		// still holds the name although nothing can be sampled from it.
		if (ITexture *texture = system.FindTexture(text, "Other textures", true))
		{
			var.SetTextureValue(texture);
			return;
		}
	}
	var.SetStringValue(text);
}
} // namespace

bool RoundToTargetFormat(ImageFormat format, uint8 *rgba, size_t pixels)
{
	const FormatRounding *rounding = RoundingOf(format);
	// No table means that the format has no working copy. The pixels are then left as they were,
	// and the caller learns it from the result.
	if (!rounding)
		return false;
	RoundPixels(*rounding, rgba, pixels);
	return true;
}

bool HostJournalsRender()
{
	return host_journal_render.GetInt() != 0;
}

// ---------------------------------------------------------------------------
// The hardware configuration.

int CHostMaterialSystemHardwareConfig::GetDXSupportLevel() const
{
	return host_mat_dxlevel.GetInt();
}

bool CHostMaterialSystemHardwareConfig::SupportsPixelShaders_2_0() const
{
	return GetDXSupportLevel() >= 90;
}

HDRType_t CHostMaterialSystemHardwareConfig::GetHDRType() const
{
	const int type = host_mat_hdrtype.GetInt();
	return type == 1 ? HDR_TYPE_INTEGER : type == 2 ? HDR_TYPE_FLOAT : HDR_TYPE_NONE;
}

void CHostMaterialSystemHardwareConfig::RegisterSettings(bool registering)
{
	// Lists all six settings declared at the top, and the one list serves both registering and
	// removing. A setting added above needs a place here too, or it will not be registered by this
	// method.
	ConCommandBase *const settings[] = {&host_mat_dxlevel, &host_mat_hdrtype, &host_mat_refuse_hdr_targets,
		&host_mat_dxt, &host_journal_render, &host_render_threads};
	for (ConCommandBase *setting : settings)
	{
		if (registering)
			GetCVarIF()->RegisterConCommandBase(setting);
		else
			GetCVarIF()->UnregisterConCommandBase(setting);
	}
}

bool CHostMaterialSystemHardwareConfig::RefusesHdrTargets() const
{
	return host_mat_refuse_hdr_targets.GetInt() != 0;
}

// ---------------------------------------------------------------------------
// Textures.

CHostTexture::CHostTexture(const char *name, int width, int height, ImageFormat format, bool renderTarget,
	bool withDepth)
	: m_Name(name ? name : ""), m_nWidth(0), m_nHeight(0), m_Format(format), m_bRenderTarget(renderTarget),
	  m_bWithDepth(withDepth)
{
	Resize(width, height);
}

// Drops pixels, depth and working copy and only marks new storage as due, so resizing allocates
// nothing until the pixels are needed. Both working-copy flags are reset with it: a stale one
// would let a copy of the old size pass for current, or have it encoded over the new pixels.
void CHostTexture::Resize(int width, int height)
{
	m_nWidth = width;
	m_nHeight = height;
	m_Pixels.clear();
	m_Depth.clear();
	m_bStorageDue = true;
	m_Working.clear();
	m_bWorkingCurrent = false;
	m_bPixelsBehind = false;
}

void CHostTexture::MakeDueStorage() const
{
	m_bStorageDue = false;
	// One level only, filled with zeros. Whoever stores a mip chain assigns a larger buffer over
	// it, as texture loading does. Depth starts at 1.0, the same value a depth clear writes.
	m_Pixels.assign(static_cast<size_t>(ImageMemoryRequired(m_nWidth, m_nHeight, 1, m_Format, false)), 0);
	if (m_bWithDepth)
		m_Depth.assign(static_cast<size_t>(m_nWidth) * m_nHeight, 1.0f);
}

bool CHostTexture::HasWorkingFormat(ImageFormat format)
{
	switch (format)
	{
	case IMAGE_FORMAT_ABGR8888:
	case IMAGE_FORMAT_RGB888:
	case IMAGE_FORMAT_BGR888:
	case IMAGE_FORMAT_RGB565:
	case IMAGE_FORMAT_ARGB8888:
	case IMAGE_FORMAT_BGRA8888:
	case IMAGE_FORMAT_BGRX8888:
	case IMAGE_FORMAT_BGR565:
	case IMAGE_FORMAT_BGRX5551:
	case IMAGE_FORMAT_BGRA4444:
	case IMAGE_FORMAT_BGRA5551:
	case IMAGE_FORMAT_RGBA16161616F:
	case IMAGE_FORMAT_RGBA16161616: return true;
	default: return false;
	}
}

// Writes a drawn-on working copy back into the texture's own format. Draws only mark the pixels as
// behind, so the cost of encoding falls here once, however many draws came before. When nothing
// was drawn since the last time this returns at once.
void CHostTexture::EncodeWorking() const
{
	if (!m_bPixelsBehind)
		return;
	MakeStorage();
	m_bPixelsBehind = false;
	const size_t count = static_cast<size_t>(m_nWidth) * m_nHeight;
	// The working copy must cover the whole texture before it is encoded, as count pixels of four
	// bytes are read from it.
	if (m_Working.size() >= count * 4)
		EncodeTargetPixels(m_Working.data(), m_Format, m_Pixels.data(), count);
}

namespace
{
// Converts a whole mip chain (largest level first) between formats.
bool ConvertMipChain(const uint8 *src, ImageFormat srcFormat, uint8 *dst, ImageFormat dstFormat, int width,
	int height)
{
	const int levels = ImageMipCount(width, height, 1);
	for (int level = 0; level < levels; ++level)
	{
		if (!ConvertImageFormat(src, srcFormat, dst, dstFormat, width, height))
			return false;
		// A level takes a different number of bytes in each format, so each pointer steps by its
		// own format's size. The step uses the sides of the level just converted and so has to
		// come before they are halved.
		src += ImageMemoryRequired(width, height, 1, srcFormat, false);
		dst += ImageMemoryRequired(width, height, 1, dstFormat, false);
		// The sides halve down to 1 and stay there: an 8x2 image goes through 8x2, 4x1, 2x1 and
		// 1x1.
		width = width > 1 ? width / 2 : 1;
		height = height > 1 ? height / 2 : 1;
	}
	return true;
}
} // namespace

const std::vector<uint8> &CHostTexture::DecodedMips()
{
	// A chain decoded earlier is returned as it is. Formats other than the two DXT ones give the
	// empty vector, which the sampling code takes as nothing to sample.
	if (!m_Decoded.empty() || (m_Format != IMAGE_FORMAT_DXT1 && m_Format != IMAGE_FORMAT_DXT5))
		return m_Decoded;
	MakeStorage();
	const int levels = ImageMipCount(m_nWidth, m_nHeight, 1);
	// The conversion walks every level, so stored data that covers less than the whole chain is
	// turned away here instead of being read past its end.
	if (static_cast<int>(m_Pixels.size()) < ImageMemoryRequired(m_nWidth, m_nHeight, 1, m_Format, levels > 1))
		return m_Decoded;
	m_Decoded.resize(static_cast<size_t>(ImageMemoryRequired(m_nWidth, m_nHeight, 1, IMAGE_FORMAT_RGBA8888, true)));
	// A half-converted chain is thrown away, so a vector that is not empty always holds every
	// level.
	if (!ConvertMipChain(m_Pixels.data(), m_Format, m_Decoded.data(), IMAGE_FORMAT_RGBA8888, m_nWidth, m_nHeight))
		m_Decoded.clear();
	return m_Decoded;
}

// Only counts. Reaching zero frees nothing, because the material system's list owns the texture. A
// release too many is reported and leaves the count at 0.
void CHostTexture::DecrementReferenceCount()
{
	if (m_nReferences > 0)
		--m_nReferences;
	else
		Warning("Texture \"%s\" released more often than referenced\n", m_Name.c_str());
}

// ---------------------------------------------------------------------------
// Material variables.

CHostMaterialVar::~CHostMaterialVar()
{
	if (m_pTexture)
		m_pTexture->DecrementReferenceCount();
}

// The setters all pass through here, so the old texture is released and the old value wiped
// whatever the type was, and the change count rises even when the same value is set again. Since
// it clears the storage, a setter whose argument may point into this variable must copy it first.
void CHostMaterialVar::Reset(MaterialVarType_t type)
{
	if (m_pTexture)
		m_pTexture->DecrementReferenceCount();
	m_pTexture = nullptr;
	m_Type = type;
	++m_nChanges;
	memset(m_Vector, 0, sizeof(m_Vector));
	m_nInt = 0;
	m_nVectorSize = 0;
	m_String.clear();
}

// A string is read as the number it starts with, so "0.5 x" gives 0.5. Textures, matrices and
// undefined variables read as 0.
float CHostMaterialVar::GetFloatValue() const
{
	switch (m_Type)
	{
	case MATERIAL_VAR_TYPE_FLOAT:
	case MATERIAL_VAR_TYPE_VECTOR:
		return m_Vector[0];
	case MATERIAL_VAR_TYPE_INT:
		return static_cast<float>(m_nInt);
	case MATERIAL_VAR_TYPE_STRING:
		return strtof(m_String.c_str(), nullptr);
	default:
		return 0.0f;
	}
}

int CHostMaterialVar::GetIntValue() const
{
	switch (m_Type)
	{
	case MATERIAL_VAR_TYPE_INT:
		return m_nInt;
	case MATERIAL_VAR_TYPE_FLOAT:
	case MATERIAL_VAR_TYPE_VECTOR:
		// Held to the int range (NaN reads 0): a value from a file or a
		// caller may be anything.
		return ClampToInt(m_Vector[0]);
	case MATERIAL_VAR_TYPE_STRING:
		return atoi(m_String.c_str());
	default:
		return 0;
	}
}

void CHostMaterialVar::GetVecValue(float *values, int count) const
{
	count = count < 0 ? 0 : count > MAX_VECTOR_SIZE ? MAX_VECTOR_SIZE : count;
	// One value for every component: a vector's own (0 past its size), a
	// float's or an integer's, else 0.
	const bool vector = m_Type == MATERIAL_VAR_TYPE_VECTOR;
	const float scalar =
		m_Type == MATERIAL_VAR_TYPE_FLOAT || m_Type == MATERIAL_VAR_TYPE_INT ? GetFloatValue() : 0.0f;
	// A vector [1 2] read for three components gives 1, 2, 0. A float 5 read the same way gives 5,
	// 5, 5, so a single number can stand for a grey colour or an even scale. Strings and textures
	// give zeros.
	for (int i = 0; i < count; ++i)
		values[i] = vector ? (i < m_nVectorSize ? m_Vector[i] : 0.0f) : scalar;
}

ITexture *CHostMaterialVar::GetTextureValue() const
{
	return m_Type == MATERIAL_VAR_TYPE_TEXTURE ? m_pTexture : nullptr;
}

void CHostMaterialVar::GetMatrixValue(float *values16) const
{
	for (int i = 0; i < 16; ++i)
	{
		// Entries 0, 5, 10 and 15 are the diagonal, so a variable that holds no matrix reads as
		// the identity.
		if (m_Type == MATERIAL_VAR_TYPE_MATRIX)
			values16[i] = m_Vector[i];
		else
			values16[i] = i % 5 == 0 ? 1.0f : 0.0f;
	}
}

void CHostMaterialVar::SetFloatValue(float value)
{
	Reset(MATERIAL_VAR_TYPE_FLOAT);
	m_Vector[0] = value;
}

void CHostMaterialVar::SetIntValue(int value)
{
	Reset(MATERIAL_VAR_TYPE_INT);
	m_nInt = value;
}

void CHostMaterialVar::SetVecValue(const float *values, int count)
{
	// A count of 0 or less is raised to 1, so values[0] is read in any case and the caller must
	// have at least one float there.
	count = count < 1 ? 1 : count > MAX_VECTOR_SIZE ? MAX_VECTOR_SIZE : count;
	// Copied first (the values may be this variable's own), component by
	// component: proxies set small vectors on every bind, where a call to
	// memcpy of a variable length cost more than the copy.
	float copy[MAX_VECTOR_SIZE] = {};
	// Enters at the highest component wanted and falls down to the first: a count of 3 copies
	// components 2, 1 and 0, and the fourth keeps the 0 it was initialised with.
	switch (count)
	{
	case 4:
		copy[3] = values[3];
		[[fallthrough]];
	case 3:
		copy[2] = values[2];
		[[fallthrough]];
	case 2:
		copy[1] = values[1];
		[[fallthrough]];
	default:
		copy[0] = values[0];
	}
	Reset(MATERIAL_VAR_TYPE_VECTOR);
	memcpy(m_Vector, copy, sizeof(copy));
	m_nVectorSize = count;
}

void CHostMaterialVar::SetVecValue(float x, float y, float z)
{
	const float values[3] = {x, y, z};
	SetVecValue(values, 3);
}

void CHostMaterialVar::SetStringValue(const char *value)
{
	// Taken before the reset, since value may be this variable's own string, which the reset
	// empties.
	std::string copy = value ? value : "";
	Reset(MATERIAL_VAR_TYPE_STRING);
	m_String = std::move(copy);
}

void CHostMaterialVar::SetTextureValue(ITexture *texture)
{
	// The new reference is taken before the reset gives up the old one, so setting the texture
	// that is already held does not bring its count down in between. A null texture leaves the
	// variable with the texture type and nothing in it.
	if (texture)
		texture->IncrementReferenceCount();
	Reset(MATERIAL_VAR_TYPE_TEXTURE);
	m_pTexture = texture;
}

void CHostMaterialVar::SetMatrixValue(const float *values16)
{
	float copy[16];
	memcpy(copy, values16, sizeof(copy));
	Reset(MATERIAL_VAR_TYPE_MATRIX);
	memcpy(m_Vector, copy, sizeof(copy));
}

std::string CHostMaterialVar::Describe() const
{
	char text[128];
	switch (m_Type)
	{
	case MATERIAL_VAR_TYPE_FLOAT:
		snprintf(text, sizeof(text), "%g", m_Vector[0]);
		return text;
	case MATERIAL_VAR_TYPE_INT:
		snprintf(text, sizeof(text), "%d", m_nInt);
		return text;
	case MATERIAL_VAR_TYPE_VECTOR:
	{
		std::string out = "[";
		for (int i = 0; i < m_nVectorSize; ++i)
		{
			// Each component but the first carries a leading space, so three values come out as
			// "[1 0.5 0]". The text goes into the render journal's list of variables.
			snprintf(text, sizeof(text), i ? " %g" : "%g", m_Vector[i]);
			out += text;
		}
		return out + "]";
	}
	case MATERIAL_VAR_TYPE_TEXTURE:
		return m_pTexture ? m_pTexture->GetName() : "";
	case MATERIAL_VAR_TYPE_STRING:
		return m_String;
	case MATERIAL_VAR_TYPE_MATRIX:
		return "matrix";
	default:
		return "undefined";
	}
}

// ---------------------------------------------------------------------------
// Materials.

CHostMaterial::CHostMaterial(const char *name, const char *textureGroup, const char *shader, bool error)
	: m_Name(name ? name : ""), m_Group(textureGroup ? textureGroup : ""), m_Shader(shader ? shader : ""),
	  m_bError(error)
{
}

void CHostMaterial::DecrementReferenceCount()
{
	if (m_nReferences > 0)
		--m_nReferences;
	else
		Warning("Material \"%s\" released more often than referenced\n", m_Name.c_str());
}

// Returns the variable of that name, compared without case, or makes an undefined one. Variables
// are held by pointer, so one handed out earlier stays where it is when the list grows.
CHostMaterialVar *CHostMaterial::AddVar(const char *name)
{
	for (const auto &var : m_Vars)
	{
		if (!strcasecmp(var->GetName(), name))
			return var.get();
	}
	m_Vars.push_back(std::make_unique<CHostMaterialVar>(name));
	return m_Vars.back().get();
}

// Unlike AddVar this treats a variable that exists but was never set as missing. FindVar leaves
// such placeholders behind, and drawing must fall back to its defaults for them.
CHostMaterialVar *CHostMaterial::FindDefinedVar(const char *name) const
{
	for (const auto &var : m_Vars)
	{
		if (!strcasecmp(var->GetName(), name) && var->GetType() != MATERIAL_VAR_TYPE_UNDEFINED)
			return var.get();
	}
	return nullptr;
}

IMaterialVar *CHostMaterial::FindVar(const char *name, bool *found, bool complain)
{
	if (found)
		*found = false;
	if (!name || !name[0])
		return nullptr;
	if (CHostMaterialVar *var = FindDefinedVar(name))
	{
		if (found)
			*found = true;
		return var;
	}
	if (complain)
		Warning("Material \"%s\" has no variable \"%s\"\n", m_Name.c_str(), name);
	// A caller gets a usable variable even when the material has none of that name, and may set it
	// later. Until it is set, found stays false on each lookup and the warning repeats if asked
	// for. Only an empty or null name gives null.
	return AddVar(name);
}

void CHostMaterial::SetMaterialVarFlag(MaterialVarFlags_t flag, bool on)
{
	if (on)
		m_nFlags |= flag;
	else
		m_nFlags &= ~flag;
}

int CHostMaterial::GetMappingWidth()
{
	// The size comes from the base texture, and is 0 when the variable is missing or holds only
	// the name of a texture that was not found.
	const CHostMaterialVar *var = FindDefinedVar("$basetexture");
	ITexture *texture = var ? var->GetTextureValue() : nullptr;
	return texture ? texture->GetActualWidth() : 0;
}

int CHostMaterial::GetMappingHeight()
{
	const CHostMaterialVar *var = FindDefinedVar("$basetexture");
	ITexture *texture = var ? var->GetTextureValue() : nullptr;
	return texture ? texture->GetActualHeight() : 0;
}

void CHostMaterial::SetPage(CHostMaterial *page, const float offset[2], const float scale[2])
{
	m_pPage = page;
	for (int i = 0; i < 2; ++i)
	{
		m_PageOffset[i] = offset[i];
		m_PageScale[i] = scale[i];
	}
}

int CHostMaterial::GetNumAnimationFrames()
{
	const CHostMaterialVar *var = FindDefinedVar("$frames");
	// Only a whole number counts: "4" in a material file is stored as an integer and gives 4
	// frames, while "4.0" is stored as a float and gives 1. Values outside 1 to 65536 also give 1,
	// so callers can divide by the result.
	if (!var || var->GetType() != MATERIAL_VAR_TYPE_INT)
		return 1;
	const int frames = var->GetIntValue();
	return frames >= 1 && frames <= 65536 ? frames : 1;
}

// ---------------------------------------------------------------------------
// The material system.

CHostMaterialSystem::CHostMaterialSystem(int width, int height)
{
	// Materials keep their "Proxies" blocks until the material system goes:
	// the key-value system that holds them is made first, so that it outlives
	// a material system kept for a whole program (its exit-time destructor).
	KeyValuesSystem();
	// A size outside the limits is replaced as a whole by 640x480, not clamped side by side, so
	// 8x600 becomes 640x480 as well.
	if (width < 16 || height < 16 || width > MAX_TEXTURE_SIZE || height > MAX_TEXTURE_SIZE)
	{
		width = 640;
		height = 480;
	}
	// The back buffer is kept apart from the texture list. Looking it up by name therefore does
	// not find it, and OwnTexture has to test for it separately.
	m_pBackBuffer = std::make_unique<CHostTexture>("_rt_BackBuffer", width, height, IMAGE_FORMAT_RGBA8888, true,
		true);
	m_nViewWidth = width;
	m_nViewHeight = height;
	// Needs the back buffer, as most of these targets take their size from it.
	MakeEngineTargets();
	m_pShaderSystem = std::make_unique<CHostShaderSystem>(this);
	// Every stack starts with one identity matrix that PopMatrix refuses to remove. That is what
	// lets the other matrix methods use the top of a stack without asking whether there is one.
	for (auto &stack : m_MatrixStacks)
	{
		Matrix identity = {};
		identity.m[0] = identity.m[5] = identity.m[10] = identity.m[15] = 1.0f;
		stack.push_back(identity);
	}
	m_pMesh = std::make_unique<CHostMesh>(this);
}

CHostMaterialSystem::~CHostMaterialSystem()
{
	// The shader library's instances point at materials and variables.
	m_pShaderSystem->UnloadLibrary();
	// Proxies still made point at their materials.
	ReleaseProxies();
	// The blocks are duplicates made when the materials were read, so they are destroyed here and
	// nowhere else.
	for (MaterialProxies &entry : m_ProxyMaterials)
		entry.m_pBlock->Destroy();
	m_ProxyMaterials.clear();
	m_ProxyEntryOf.clear();
	// Variables release the textures they hold: materials go first.
	m_Materials.clear();
}

void CHostMaterialSystem::SetHardwareConfig(CHostMaterialSystemHardwareConfig *config)
{
	m_pConfig = config;
	m_pShaderSystem->SetHardwareConfig(config);
}

bool CHostMaterialSystem::LoadShaderLibrary(const char *path)
{
	return m_pShaderSystem->LoadLibrary(path);
}

void CHostMaterialSystem::EyePosition(float *position) const
{
	// The view matrix maps the world to the eye: the eye is where it sends
	// the origin back from, -R^T t.
	const float *m = CurrentMatrix(MATERIAL_VIEW);
	// Matrices are stored row by row, with the translation at 3, 7 and 11. Without rotation and
	// with a translation of (0, 0, -10) the eye lies at (0, 0, 10). Using the transpose as the
	// inverse holds for a view of rotation and translation only, not for one that scales.
	for (int axis = 0; axis < 3; ++axis)
		position[axis] = -(m[axis] * m[3] + m[4 + axis] * m[7] + m[8 + axis] * m[11]);
}

void CHostMaterialSystem::DrawProgram(const HostShaderSnapshot &snapshot, HostProgramInputs &inputs,
	ITexture *const *bound, HostPixelProgram pixelProgram, const HostShaderPrimitives &primitives,
	const std::vector<RasterVertex> &vertices)
{
	// Screen-space draws arrive with finished corners and cover what is there, so depth test,
	// depth write, culling and clip planes are all switched off for them, whatever the shader
	// asked for.
	const bool screenSpace = primitives.m_bScreenSpace;
	RasterState state;
	state.m_nViewX = m_nViewX;
	state.m_nViewY = m_nViewY;
	state.m_nViewWidth = m_nViewWidth;
	state.m_nViewHeight = m_nViewHeight;
	state.m_flDepthNear = m_flDepthNear;
	state.m_flDepthFar = m_flDepthFar;
	state.m_bDepthTest = snapshot.m_bDepthTest && !screenSpace;
	state.m_bDepthWrite = snapshot.m_bDepthWrite && !screenSpace;
	state.m_bCullBack = snapshot.m_bCull && !screenSpace;
	state.m_nClipPlanes = screenSpace ? 0 : static_cast<int>(m_ClipPlanes.size());
	state.m_Blend = RASTER_BLEND_OPAQUE;
	if (snapshot.m_bBlend)
	{
		// The rasteriser has named blend modes, not free factors. Three pairs of factors are
		// recognised: one and one add, source alpha and its inverse mix, destination colour and
		// zero multiply. Any other pair is drawn opaque.
		const int source = snapshot.m_nBlendSource, dest = snapshot.m_nBlendDest;
		state.m_Blend = source == SHADER_BLEND_ONE && dest == SHADER_BLEND_ONE ? RASTER_BLEND_ADDITIVE
			: source == SHADER_BLEND_SRC_ALPHA && dest == SHADER_BLEND_ONE_MINUS_SRC_ALPHA ? RASTER_BLEND_ALPHA
			: source == SHADER_BLEND_DST_COLOR && dest == SHADER_BLEND_ZERO					 ? RASTER_BLEND_MODULATE
																							 : RASTER_BLEND_OPAQUE;
	}
	for (int i = 0; i < HostProgramInputs::SAMPLERS; ++i)
	{
		CHostTexture *texture = snapshot.m_bSamplers[i] ? OwnTexture(bound[i]) : nullptr;
		RasterTexture source;
		// Each sampler has a scratch buffer of its own, because the source may point into it until
		// the draw is done. With one shared buffer, two decoded textures would overwrite each
		// other. Render targets are clamped at their edges, other textures wrap.
		inputs.m_bBound[i] = texture && SampleSource(texture, texture->IsRenderTarget(), m_ProgramScratch[i], source);
		if (!inputs.m_bBound[i])
			continue;
		RasterSampler &sampler = inputs.m_Samplers[i];
		sampler.Prepare(source);
		// A source exactly as large as the viewport is typical of a full-screen pass, where about
		// every texel is read. Converting them all beforehand pays off there, and the bands of
		// rows share the work between threads.
		if (source.m_nWidth == m_nViewWidth && source.m_nHeight == m_nViewHeight)
		{
			// Converted once here instead of at each of its reads.
			// Grown, never shrunk: a frame's passes at two sizes would
			// otherwise zero the difference at each growth.
			std::vector<float> &unit = m_ProgramUnit[i];
			const size_t floats = static_cast<size_t>(source.m_nWidth) * source.m_nHeight * 4;
			if (unit.size() < floats)
				unit.resize(floats);
			m_Raster.SetThreads(host_render_threads.GetInt());
			const int height = source.m_nHeight;
			m_Raster.RunBands((height + CRasterizer::BAND_ROWS - 1) / CRasterizer::BAND_ROWS, [&](int band) {
				const int y0 = band * CRasterizer::BAND_ROWS;
				sampler.MakeUnitTexels(y0, std::min(y0 + CRasterizer::BAND_ROWS, height), unit.data());
			});
			// Set after RunBands, when every band has been filled in.
			sampler.m_pUnit = unit.data();
		}
	}
	RasterProgram program;
	program.m_pShade = pixelProgram;
	program.m_pShadeFour = FindPixelProgramFour(pixelProgram);
	program.m_pShadeBlock = FindPixelProgramBlock(pixelProgram);
	program.m_pShadeRun = FindPixelProgramRun(pixelProgram);
	program.m_pContext = &inputs;
	state.m_pProgram = &program;
	const int kind = primitives.m_nKind;
	// Number of indices for one primitive: 3 for triangles, 2 for lines, 1 for points. Dividing
	// the list by it gives the primitive count, and the callers have already broken strips, fans
	// and quads down to these three kinds.
	const int perPrimitive = kind == MATERIAL_TRIANGLES ? 3 : kind == MATERIAL_LINES ? 2 : 1;
	const std::vector<int> &indices = *primitives.m_pIndices;
	Rasterize(state, kind, snapshot.m_bLines && kind == MATERIAL_TRIANGLES, vertices, indices,
		static_cast<int>(indices.size()) / perPrimitive);
}

bool CHostMaterialSystem::SetBackBufferSize(int width, int height)
{
	if (width < 16 || height < 16 || width > MAX_TEXTURE_SIZE || height > MAX_TEXTURE_SIZE)
		return false;
	// The buffer is resized in place, so pointers to it stay good. The current target, the
	// viewport and the pushed states described the old size and are dropped with it. A pop that
	// belongs to an earlier push will then find nothing.
	m_pBackBuffer->Resize(width, height);
	m_pTarget = nullptr;
	m_nViewX = m_nViewY = 0;
	m_nViewWidth = width;
	m_nViewHeight = height;
	m_TargetStack.clear();
	MakeEngineTargets();
	return true;
}

void CHostMaterialSystem::MakeEngineTargets()
{
	struct EngineTarget
	{
		const char *m_pName;
		int m_nWidth, m_nHeight;
	};
	const int w = m_pBackBuffer->Width();
	const int h = m_pBackBuffer->Height();
	const int pw = PowerOfTwoAtLeast(w);
	const int ph = PowerOfTwoAtLeast(h);
	// A quarter of the back buffer each way, at least 1: 640x480 gives 160x120.
	const int sw = w / 4 > 0 ? w / 4 : 1;
	const int sh = h / 4 > 0 ? h / 4 : 1;
	const EngineTarget targets[] = {
		{"_rt_FullFrameFB", w, h},
		{"_rt_FullFrameFB1", w, h},
		{"_rt_FullFrameFB2", w, h},
		{"_rt_FullFrameFB3", w, h},
		{"_rt_PowerOfTwoFB", pw, ph},
		{"_rt_WaterReflection", pw, ph},
		{"_rt_WaterRefraction", pw, ph},
		{"_rt_Camera", 256, 256},
		{"_rt_SmallFB0", sw, sh},
		{"_rt_SmallFB1", sw, sh},
		{"_rt_TeenyFB0", 32, 32},
		{"_rt_TeenyFB1", 32, 32},
		{"_rt_TeenyFB2", 32, 32},
	};
	for (const EngineTarget &target : targets)
	{
		// Targets that exist already are resized and not made anew, so materials that hold them
		// keep a valid pointer. Their contents are lost.
		if (CHostTexture *existing = FindOwnTexture(target.m_pName))
			existing->Resize(target.m_nWidth, target.m_nHeight);
		else
			m_Textures.push_back(std::make_unique<CHostTexture>(target.m_pName, target.m_nWidth,
				target.m_nHeight, IMAGE_FORMAT_RGBA8888, true, true));
	}
}

CHostTexture *CHostMaterialSystem::FindOwnTexture(const char *name) const
{
	for (const auto &texture : m_Textures)
	{
		if (!strcasecmp(texture->GetName(), name))
			return texture.get();
	}
	return nullptr;
}

// Turns an interface pointer from a caller into one of this system's textures. The pointer is only
// compared, not followed, so one from elsewhere gives null instead of being cast to the wrong
// class.
CHostTexture *CHostMaterialSystem::OwnTexture(ITexture *texture) const
{
	if (!texture)
		return nullptr;
	if (texture == m_pBackBuffer.get())
		return m_pBackBuffer.get();
	for (const auto &own : m_Textures)
	{
		if (own.get() == texture)
			return own.get();
	}
	return nullptr;
}

// Every new render target and procedural texture is checked and stored here. The parameter what
// only names the kind of texture in the warnings. On success the list owns the texture, and the
// count of references is left to the caller.
CHostTexture *CHostMaterialSystem::MakeTexture(const char *name, int width, int height, int imageFormat,
	bool renderTarget, bool withDepth, const char *what)
{
	if (width <= 0 || height <= 0 || width > MAX_TEXTURE_SIZE || height > MAX_TEXTURE_SIZE)
	{
		Warning("%s \"%s\" refused: size %dx%d (1 to %d each way)\n", what, name, width, height, MAX_TEXTURE_SIZE);
		return nullptr;
	}
	// Compressed formats are refused for render targets alone: their texels share blocks, so a
	// single pixel cannot be written.
	if (!IsValidFormat(imageFormat) || (renderTarget && ImageFormat_IsCompressed(ImageFormat(imageFormat))))
	{
		Warning("%s \"%s\" refused: image format %d\n", what, name, imageFormat);
		return nullptr;
	}
	// This refusal gives no warning: it follows from a setting that asks for it, and the caller
	// sees it by the null result.
	if (renderTarget && IsHdrFormat(imageFormat) && m_pConfig && m_pConfig->RefusesHdrTargets())
		return nullptr;
	m_Textures.push_back(std::make_unique<CHostTexture>(name, width, height, ImageFormat(imageFormat),
		renderTarget, withDepth));
	return m_Textures.back().get();
}

ITexture *CHostMaterialSystem::CreateNamedRenderTargetTexture(const char *name, int width, int height,
	int sizeMode, int imageFormat, int depthMode, uint32 textureFlags, uint32 renderTargetFlags)
{
	if (!IsUsableName(name))
	{
		Warning("Render target name refused\n");
		return nullptr;
	}
	// A target that exists is handed out again with the size and format it has, whatever is asked
	// for now, and gains one reference for the new holder.
	if (CHostTexture *existing = FindOwnTexture(name))
	{
		existing->IncrementReferenceCount();
		return existing;
	}
	// Depth modes: 0 shares the back buffer's depth, 1 has its own, 2 none;
	// the host gives every target but the depthless ones a depth of its own.
	CHostTexture *texture = MakeTexture(name, width, height, imageFormat, true, depthMode != 2, "Render target");
	if (texture)
		texture->IncrementReferenceCount();
	return texture;
}

ITexture *CHostMaterialSystem::CreateRenderTargetTexture(int width, int height, int sizeMode, int imageFormat,
	int depthMode, uint32 textureFlags, bool flag)
{
	char name[32];
	snprintf(name, sizeof(name), "_rt_Unnamed%d", m_nUnnamedTargets + 1);
	CHostTexture *texture = MakeTexture(name, width, height, imageFormat, true, depthMode != 2, "Render target");
	if (!texture)
		return nullptr;
	// Counted only after the target was made, so a refused request uses up no number and the next
	// one tries the same name.
	++m_nUnnamedTargets;
	texture->IncrementReferenceCount();
	return texture;
}

ITexture *CHostMaterialSystem::CreateProceduralTexture(const char *name, const char *textureGroup, int width,
	int height, int imageFormat, int textureFlags)
{
	if (!IsUsableName(name))
	{
		Warning("Procedural texture name refused\n");
		return nullptr;
	}
	// No reference is added here, unlike for named render targets: a procedural texture comes back
	// uncounted, whether it is found or newly made. A found one keeps its size, so a caller that
	// needs another has to resize it.
	if (CHostTexture *existing = FindOwnTexture(name))
		return existing;
	return MakeTexture(name, width, height, imageFormat, false, false, "Procedural texture");
}

namespace
{
// A loaded RGBA8888 texture with its mip chain as DXT1 (every texel opaque)
// or DXT5, each level encoded; null when the encoder fails.
std::unique_ptr<CHostTexture> CompressTexture(const CHostTexture &source)
{
	const int width = source.Width(), height = source.Height();
	const std::vector<uint8> &rgba = source.Pixels();
	bool opaque = true;
	// Starts at the first alpha byte and steps a whole pixel at a time through the top level. The
	// first value other than 255 ends the search and settles on DXT5, which stores alpha with
	// finer steps.
	for (size_t i = 3; i < static_cast<size_t>(width) * height * 4 && opaque; i += 4)
		opaque = rgba[i] == 255;
	const ImageFormat format = opaque ? IMAGE_FORMAT_DXT1 : IMAGE_FORMAT_DXT5;
	auto texture = std::make_unique<CHostTexture>(source.GetName(), width, height, format, false, false);
	texture->Pixels().assign(static_cast<size_t>(ImageMemoryRequired(width, height, 1, format, true)), 0);
	if (!ConvertMipChain(rgba.data(), IMAGE_FORMAT_RGBA8888, texture->Pixels().data(), format, width, height))
		return nullptr;
	return texture;
}
} // namespace

CHostTexture *CHostMaterialSystem::LoadTexture(const char *name)
{
	std::vector<uint8> bytes;
	std::string path = std::string("materials/") + name + ".tga";
	// The largest file a 8192 x 8192 32-bit image with its header and colour
	// map can take.
	const int maxBytes = 18 + 255 + 1024 + 4 * MAX_TEXTURE_SIZE * MAX_TEXTURE_SIZE / 64;
	// The ".tga" file wins when both exist. A file that is there but too large or unreadable leads
	// on to the ".vtf" name just like a missing one.
	if (!ReadGameFile(m_pFileSystem, path, maxBytes, bytes))
	{
		// A ".vtf" texture (a player's logo copied into "materials/temp")
		// holds the same TGA image: the host has no other image format.
		path = std::string("materials/") + name + ".vtf";
		if (!ReadGameFile(m_pFileSystem, path, maxBytes, bytes))
			return nullptr;
	}
	CUtlByteBuffer buffer(bytes.data(), static_cast<int>(bytes.size()), CUtlByteBuffer::READ_ONLY);
	int width = 0, height = 0;
	ImageFormat fileFormat;
	float gamma = 0.0f;
	if (!TgaReader_GetInfo(buffer, &width, &height, &fileFormat, &gamma) || width <= 0 || height <= 0 ||
		width > MAX_TEXTURE_SIZE || height > MAX_TEXTURE_SIZE)
	{
		Warning("Texture \"%s\": %s is not a usable TGA image\n", name, path.c_str());
		return nullptr;
	}
	auto texture = std::make_unique<CHostTexture>(name, width, height, IMAGE_FORMAT_RGBA8888, false, false);
	// The whole mip chain, the largest level first.
	texture->Pixels().assign(static_cast<size_t>(ImageMemoryRequired(width, height, 1, IMAGE_FORMAT_RGBA8888, true)),
		0);
	if (!TgaReader_Load(texture->Pixels().data(), buffer, width, height, IMAGE_FORMAT_RGBA8888, 2.2f, true))
	{
		Warning("Texture \"%s\": %s could not be decoded\n", name, path.c_str());
		return nullptr;
	}
	if (host_mat_dxt.GetInt())
	{
		// A failed encoding is not an error for the caller: the RGBA8888 texture is still whole
		// and is used instead.
		if (auto compressed = CompressTexture(*texture))
			texture = std::move(compressed);
		else
			Warning("Texture \"%s\": kept as RGBA8888 (DXT encoding failed)\n", name);
	}
	// Added only once it is fully decoded. A failed load leaves nothing under this name, so the
	// next request reads the files again.
	m_Textures.push_back(std::move(texture));
	return m_Textures.back().get();
}

ITexture *CHostMaterialSystem::FindTexture(const char *name, const char *textureGroup, bool complain)
{
	if (!IsUsableName(name))
		return nullptr;
	// Textures already held come first, render targets and procedural ones among them. A material
	// can therefore name a target like "_rt_FullFrameFB" as its texture, and no file is looked
	// for.
	if (CHostTexture *texture = FindOwnTexture(name))
		return texture;
	if (CHostTexture *texture = LoadTexture(name))
		return texture;
	if (complain)
		Warning("Texture \"%s\" not found\n", name);
	return nullptr;
}

CHostMaterial *CHostMaterialSystem::FindOwnMaterial(const char *name) const
{
	for (const auto &material : m_Materials)
	{
		if (!strcasecmp(material->GetName(), name))
			return material.get();
	}
	return nullptr;
}

CHostMaterial *CHostMaterialSystem::FindOwnMaterial(const char *name, size_t length) const
{
	for (const auto &material : m_Materials)
	{
		const char *own = material->GetName();
		// If all length characters match, own has at least that many, so own[length] can be read.
		// It must be the end of the name, or "sprites/fire10" would be taken for "sprites/fire1".
		if (!strncasecmp(own, name, length) && own[length] == '\0')
			return material.get();
	}
	return nullptr;
}

void CHostMaterialSystem::ApplyKeyValues(CHostMaterial &material, KeyValues *keyValues, const char *text)
{
	// The root key of a material is the name of its shader, and the values below it are the
	// variables.
	material.SetShader(keyValues->GetKeyNameText());
	for (KeyValues *key = keyValues->FirstValueChild(); key; key = key->NextValueSibling())
	{
		const char *varName = key->GetKeyNameText();
		if (!varName || !varName[0])
			continue;
		SetVarFromText(*this, *material.AddVar(varName), key->ReadString());
		// Flags a material file may set ("$additive" "1").
		static const struct
		{
			const char *m_pName;
			MaterialVarFlags_t m_Flag;
		} kFileFlags[] = {{"$additive", MATERIAL_VAR_ADDITIVE}, {"$ignorez", MATERIAL_VAR_IGNOREZ},
			{"$nocull", MATERIAL_VAR_NOCULL}, {"$translucent", MATERIAL_VAR_TRANSLUCENT},
			{"$vertexalpha", MATERIAL_VAR_VERTEXALPHA}, {"$vertexcolor", MATERIAL_VAR_VERTEXCOLOR}};
		// A flag is kept twice: as a variable, set above, and as a bit that drawing tests. A value
		// of "0" clears the bit, so if a key is repeated the last one wins for both.
		for (const auto &flag : kFileFlags)
		{
			if (!strcasecmp(varName, flag.m_pName))
				material.SetMaterialVarFlag(flag.m_Flag, atoi(key->ReadString()) != 0);
		}
	}
	// Comparing the count before and after shows whether a block was kept, since most materials
	// have none. Only then is the last entry this material's, and only then may its names be
	// filled in.
	const size_t kept = m_ProxyMaterials.size();
	KeepProxyBlock(material, keyValues);
	if (m_ProxyMaterials.size() > kept)
		m_ProxyMaterials.back().m_Names = ProxySpellings(m_ProxyMaterials.back().m_pBlock, text);
}

void CHostMaterialSystem::KeepProxyBlock(CHostMaterial &material, KeyValues *keyValues)
{
	for (KeyValues *block = keyValues->FirstBlockChild(); block; block = block->NextBlockSibling())
	{
		// Only the first "Proxies" block with something in it is kept, because the method returns
		// after storing it. An empty block is passed over.
		if (strcasecmp(block->GetKeyNameText(), "Proxies") != 0 || !block->FirstBlockChild())
			continue;
		MaterialProxies entry;
		entry.m_pMaterial = &material;
		// Duplicated because the caller destroys the key values after the material is made, while
		// proxies are made from this block much later, at the first bind.
		entry.m_pBlock = block->Duplicate();
		// The size before the push is the index the new entry gets, so this line must come first.
		// Entries are not removed before the destructor, which keeps the stored indexes right.
		m_ProxyEntryOf[&material] = m_ProxyMaterials.size();
		m_ProxyMaterials.push_back(std::move(entry));
		return;
	}
}

void CHostMaterialSystem::MakeProxies(MaterialProxies &entry)
{
	// A proxy's Init may load materials with proxies of their own, which
	// moves the entries: this one is reached through its index.
	const size_t index = static_cast<size_t>(&entry - m_ProxyMaterials.data());
	// Marked before any proxy is made, so an Init that binds this same material does not start
	// making them a second time.
	entry.m_bMade = true;
	CHostMaterial *material = entry.m_pMaterial;
	size_t named = 0;
	// The count of names moves on in the loop header, so a block that is skipped below still uses
	// up its name and the ones after it stay in step.
	for (KeyValues *block = entry.m_pBlock->FirstBlockChild(); block; block = block->NextBlockSibling(), ++named)
	{
		const std::string spelt =
			named < m_ProxyMaterials[index].m_Names.size() ? m_ProxyMaterials[index].m_Names[named] : block->GetKeyNameText();
		const std::string name = spelt + IMATERIALPROXY_INTERFACE_SUFFIX;
		auto *proxy = static_cast<IMaterialProxy *>(m_ProxyFactory(name.c_str(), nullptr));
		if (!proxy)
		{
			Warning("Material \"%s\": no proxy \"%s\"\n", material->GetName(), spelt.c_str());
			continue;
		}
		if (!proxy->Init(material, block))
		{
			Warning("Material \"%s\": proxy \"%s\" did not start\n", material->GetName(), spelt.c_str());
			// The proxy was made but is not going to be kept, so it is released here. The material
			// goes on with the proxies that did start.
			proxy->Release();
			continue;
		}
		m_ProxyMaterials[index].m_Proxies.push_back(proxy);
	}
}

void CHostMaterialSystem::ReleaseProxies()
{
	for (MaterialProxies &entry : m_ProxyMaterials)
	{
		for (IMaterialProxy *proxy : entry.m_Proxies)
			proxy->Release();
		entry.m_Proxies.clear();
		// Clearing this lets the next bind make the proxies anew, from whatever factory is set by
		// then. The blocks stay.
		entry.m_bMade = false;
	}
}

void CHostMaterialSystem::SetProxyFactory(InterfaceFactory factory)
{
	// The old proxies came from the old factory and are released before it is replaced. None are
	// made here: each material gets its new ones when it is next bound.
	ReleaseProxies();
	m_ProxyFactory = factory;
}

// Counts the proxies that exist now, so a material that was not bound since the factory was set
// gives 0 even if its file names some.
int CHostMaterialSystem::ProxyCount(const IMaterial *material) const
{
	const auto found = m_ProxyEntryOf.find(material);
	return found == m_ProxyEntryOf.end() ? 0 : static_cast<int>(m_ProxyMaterials[found->second].m_Proxies.size());
}

CHostMaterial *CHostMaterialSystem::MaterialFromText(const char *name, const char *textureGroup, const char *text,
	const char *source)
{
	if (!IsUsableName(name) || !text || FindOwnMaterial(name))
		return nullptr;
	KeyValues *keyValues = new KeyValues(name);
	CHostMaterial *made = nullptr;
	if (keyValues->LoadFromText(source, text) && keyValues->GetKeyNameText()[0])
	{
		// Added to the list before its variables are applied. It has no shader until
		// ApplyKeyValues reads the root key.
		m_Materials.push_back(std::make_unique<CHostMaterial>(name, textureGroup, "", false));
		made = m_Materials.back().get();
		ApplyKeyValues(*made, keyValues, text);
	}
	else
	{
		Warning("Material \"%s\": %s is not a material\n", name, source);
	}
	keyValues->Destroy();
	// Not done while a page is being loaded, so a page's own "page" is not followed. That ends a
	// chain of pages, or two that name each other, after one step.
	if (made && !m_bLoadingPage)
		ResolvePage(*made, textureGroup);
	return made;
}

CHostMaterial *CHostMaterialSystem::LoadMaterial(const char *name, const char *textureGroup, bool *noFile)
{
	std::vector<uint8> bytes;
	const std::string path = std::string("materials/") + name + ".tmat";
	if (!ReadGameFile(m_pFileSystem, path, MAX_MATERIAL_FILE, bytes, noFile))
		return nullptr;
	// The file has no terminating zero of its own, and the text is parsed as a C string.
	bytes.push_back(0);
	return MaterialFromText(name, textureGroup, reinterpret_cast<const char *>(bytes.data()), path.c_str());
}

void CHostMaterialSystem::ResolvePage(CHostMaterial &material, const char *textureGroup)
{
	const CHostMaterialVar *pageVar = material.FindDefinedVar("page");
	// A page named by digits alone, such as "12", was stored as an integer and is not taken as a
	// page name.
	if (!pageVar || pageVar->GetType() != MATERIAL_VAR_TYPE_STRING)
		return;
	const char *pageName = pageVar->GetStringValue();
	if (!IsUsableName(pageName) || !strcasecmp(pageName, material.GetName()))
		return;
	CHostMaterial *page = FindOwnMaterial(pageName);
	if (!page)
	{
		// Raised only around this load. MaterialFromText reads it to leave the page's own page
		// alone, and it has to be lowered again so that later materials find theirs.
		m_bLoadingPage = true;
		page = LoadMaterial(pageName, textureGroup);
		m_bLoadingPage = false;
	}
	if (!page)
	{
		Warning("Material \"%s\": page \"%s\" not found\n", material.GetName(), pageName);
		return;
	}
	// A region given as [u v]; a missing or shorter one keeps the default.
	auto region = [&](const char *key, float *values) {
		const CHostMaterialVar *var = material.FindDefinedVar(key);
		if (var && var->GetType() == MATERIAL_VAR_TYPE_VECTOR && var->VectorSize() >= 2)
			var->GetVecValue(values, 2);
	};
	// The defaults cover the whole page. With an offset of [0.5 0] and a scale of [0.5 1] the
	// material would name the right half instead.
	float offset[2] = {0.0f, 0.0f};
	float scale[2] = {1.0f, 1.0f};
	region("offset", offset);
	region("scale", scale);
	material.SetPage(page, offset, scale);
}

IMaterial *CHostMaterialSystem::FindMaterial(const char *name, const char *textureGroup, bool complain,
	const char *complainPrefix)
{
	if (!IsUsableName(name))
		return nullptr;
	// A sprite model's material is asked for by the model's name
	// ("sprites/fire1.vmt"): that is the material of the name without its
	// ".vmt" ending, one material whichever way it is asked for.
	const size_t length = strlen(name);
	// For "sprites/fire1.vmt" the length is 17 and the stem is the first 13 characters. A name
	// that is just ".vmt" is left whole, as its stem would be empty.
	const size_t stemLength = length > 4 && !strcasecmp(name + length - 4, ".vmt") ? length - 4 : length;
	if (CHostMaterial *material = FindOwnMaterial(name, stemLength))
		return material;
	// A material without a file is asked for again and again (a panel's
	// texture every frame): its file is looked for once, until the files
	// change.
	const uint64_t serial = m_pFileSystem ? m_pFileSystem->FileSetSerial() : 0;
	if (serial != m_nMissingSerial)
	{
		m_MissingMaterials.clear();
		m_nMissingSerial = serial;
	}
	bool missing = false;
	for (const std::string &known : m_MissingMaterials)
	{
		if (known.size() == stemLength && !strncasecmp(known.c_str(), name, stemLength))
		{
			missing = true;
			break;
		}
	}
	if (!missing)
	{
		const std::string stem(name, stemLength);
		bool noFile = false;
		if (CHostMaterial *material = LoadMaterial(stem.c_str(), textureGroup, &noFile))
			return material;
		// Only a file that is not there is remembered. One that exists but is no material is read
		// again, and warned about again, at each request.
		if (noFile && m_pFileSystem)
		{
			// Kept short: a caller naming ever new materials starts it over.
			if (m_MissingMaterials.size() >= MAX_MISSING_MATERIALS)
				m_MissingMaterials.clear();
			m_MissingMaterials.push_back(stem);
		}
	}
	// Given for a remembered miss as well: the list saves the search in the files, not the
	// message.
	if (complain)
		Warning("%sMaterial \"%s\" not found\n", complainPrefix ? complainPrefix : "", name);
	return nullptr;
}

// The key values stay the caller's, to destroy after the call. The new material comes with one
// reference already counted, which a found one does not, and a "page" among its values is not
// resolved.
IMaterial *CHostMaterialSystem::CreateMaterial(const char *name, KeyValues *keyValues)
{
	if (!IsUsableName(name) || !keyValues)
		return nullptr;
	if (FindOwnMaterial(name))
	{
		Warning("Material \"%s\" exists already\n", name);
		return nullptr;
	}
	m_Materials.push_back(std::make_unique<CHostMaterial>(name, "", "", false));
	CHostMaterial *material = m_Materials.back().get();
	ApplyKeyValues(*material, keyValues);
	material->IncrementReferenceCount();
	return material;
}

// ---------------------------------------------------------------------------
// Render target, viewport and their stack.

CHostTexture &CHostMaterialSystem::CurrentTarget()
{
	// No target set means the back buffer. The pointer is looked up again on each call, so the
	// result is always a texture that this system owns.
	CHostTexture *target = OwnTexture(m_pTarget);
	return target ? *target : *m_pBackBuffer;
}

void CHostMaterialSystem::SetRenderTarget(ITexture *texture)
{
	if (texture && !OwnTexture(texture))
	{
		Warning("SetRenderTarget: not a texture of the material system\n");
		return;
	}
	// The back buffer is stored as null, so asking for it by pointer or by null leaves the same
	// state.
	m_pTarget = texture == m_pBackBuffer.get() ? nullptr : texture;
	CHostTexture &target = CurrentTarget();
	// The viewport falls back to the whole target, so a caller that wants a smaller one has to set
	// it after the target.
	m_nViewX = m_nViewY = 0;
	m_nViewWidth = target.Width();
	m_nViewHeight = target.Height();
}

void CHostMaterialSystem::Viewport(int x, int y, int width, int height)
{
	// Kept within a range where sums of position and size cannot overflow.
	const int limit = 4 * MAX_TEXTURE_SIZE;
	m_nViewX = x < -limit ? -limit : x > limit ? limit : x;
	m_nViewY = y < -limit ? -limit : y > limit ? limit : y;
	m_nViewWidth = width < 0 ? 0 : width > limit ? limit : width;
	m_nViewHeight = height < 0 ? 0 : height > limit ? limit : height;
}

void CHostMaterialSystem::GetViewport(int &x, int &y, int &width, int &height)
{
	x = m_nViewX;
	y = m_nViewY;
	width = m_nViewWidth;
	height = m_nViewHeight;
}

void CHostMaterialSystem::PushRenderTargetAndViewport()
{
	if (static_cast<int>(m_TargetStack.size()) >= MAX_TARGET_STACK)
	{
		Warning("PushRenderTargetAndViewport: stack full (%d)\n", MAX_TARGET_STACK);
		return;
	}
	m_TargetStack.push_back({m_pTarget, m_nViewX, m_nViewY, m_nViewWidth, m_nViewHeight});
}

void CHostMaterialSystem::PushRenderTargetAndViewport(ITexture *texture, int x, int y, int width, int height)
{
	// The present state is saved before the target changes, as setting a target also resets the
	// viewport. A size of 0 keeps the full viewport that the new target brought.
	PushRenderTargetAndViewport();
	SetRenderTarget(texture);
	if (width > 0 && height > 0)
		Viewport(x, y, width, height);
}

void CHostMaterialSystem::PopRenderTargetAndViewport()
{
	if (m_TargetStack.empty())
	{
		Warning("PopRenderTargetAndViewport: nothing pushed\n");
		return;
	}
	const TargetState state = m_TargetStack.back();
	m_TargetStack.pop_back();
	// The target is put back directly and the saved viewport applied after it, so nothing is left
	// at full size. A null here stands for the back buffer as usual.
	m_pTarget = state.m_pTarget;
	Viewport(state.m_nX, state.m_nY, state.m_nWidth, state.m_nHeight);
}

// ---------------------------------------------------------------------------
// Clears and reads.

void CHostMaterialSystem::ClearColor4ub(uint8 r, uint8 g, uint8 b, uint8 a)
{
	m_ClearColor[0] = r;
	m_ClearColor[1] = g;
	m_ClearColor[2] = b;
	m_ClearColor[3] = a;
}

template <class ClearRow> void CHostMaterialSystem::ClearRows(int y0, int y1, const ClearRow &clearRow)
{
	m_Raster.SetThreads(host_render_threads.GetInt());
	const int rows = y1 - y0;
	// The band count is rounded up, so a last part band is included, and no rows at all give no
	// bands. Bands may run on several threads, so clearRow must touch nothing but its own row.
	m_Raster.RunBands((rows + CRasterizer::BAND_ROWS - 1) / CRasterizer::BAND_ROWS, [&](int band) {
		const int first = y0 + band * CRasterizer::BAND_ROWS;
		const int last = std::min(first + CRasterizer::BAND_ROWS, y1);
		for (int y = first; y < last; ++y)
			clearRow(y);
	});
}

void CHostMaterialSystem::ClearBuffers(bool clearColor, bool clearDepth, bool clearStencil)
{
	CHostTexture &target = CurrentTarget();
	if (m_pJournal && host_journal_render.GetInt() && (clearColor || clearDepth))
	{
		char text[64];
		CHostJournal::Entry &entry = m_pJournal->Add("render");
		entry.Set("op", "clear").Set("target", target.GetName());
		snprintf(text, sizeof(text), "%d %d %d %d", m_nViewX, m_nViewY, m_nViewWidth, m_nViewHeight);
		entry.Set("viewport", text);
		if (clearColor)
		{
			snprintf(text, sizeof(text), "%d %d %d %d", m_ClearColor[0], m_ClearColor[1], m_ClearColor[2],
				m_ClearColor[3]);
			entry.Set("color", text);
		}
		entry.Set("depth", clearDepth ? 1 : 0);
	}
	// The viewport, clipped to the target.
	const int x0 = m_nViewX < 0 ? 0 : m_nViewX;
	const int y0 = m_nViewY < 0 ? 0 : m_nViewY;
	const int x1 = m_nViewX + m_nViewWidth > target.Width() ? target.Width() : m_nViewX + m_nViewWidth;
	const int y1 = m_nViewY + m_nViewHeight > target.Height() ? target.Height() : m_nViewY + m_nViewHeight;
	if (x0 >= x1 || y0 >= y1)
		return;
	if (clearColor)
	{
		const ImageFormat format = target.Format();
		int bytes = ImageFormat_BytesPerPixel(format);
		uint8 pixel[16] = {};
		if (!EncodeTargetPixel(m_ClearColor, format, pixel))
			Warning("ClearBuffers: no clear colour for image format %d\n", format);
		// A target drawn in its working copy is cleared there, to the colour
		// its format gives back.
		uint8 *pixels;
		if (target.UsesWorkingCopy() && target.WorkingCurrent())
		{
			uint8 rgba[4] = {};
			// The clear colour goes through the target's format and back, so the working copy
			// holds the same value a later decode would give. On RGB565 a red of 100 is therefore
			// stored as 99.
			DecodeTargetPixels(pixel, format, rgba, 1, 1, 0);
			memcpy(pixel, rgba, sizeof(rgba));
			bytes = 4;
			pixels = target.WorkingStorage().data();
			target.WorkingWritten();
		}
		else
		{
			pixels = target.Pixels().data();
		}
		// One row of the cleared width, copied into each other row; the
		// rows spread over the render threads.
		const size_t rowBytes = static_cast<size_t>(x1 - x0) * bytes;
		uint8 *first = pixels + (static_cast<size_t>(y0) * target.Width() + x0) * bytes;
		// The first pixel, then the part done so far copied after itself.
		memcpy(first, pixel, bytes);
		// The filled part doubles each time. For a row of 10 pixels with 4 bytes each it grows
		// through 4, 8, 16, 32 and 40 bytes, the last step cut to what is missing. Source and
		// destination do not overlap, as no more than the filled part is copied.
		for (size_t done = bytes; done < rowBytes;)
		{
			const size_t count = std::min(done, rowBytes - done);
			memcpy(first + done, first, count);
			done += count;
		}
		// The first row is finished and serves as the source for the others, so the threads start
		// at the row below it and only read from it.
		ClearRows(y0 + 1, y1, [&](int y) {
			memcpy(pixels + (static_cast<size_t>(y) * target.Width() + x0) * bytes, first, rowBytes);
		});
	}
	// A target made without depth has an empty depth buffer, and clearing it is silently passed
	// over.
	if (clearDepth && !target.Depth().empty())
	{
		float *depth = target.Depth().data();
		ClearRows(y0, y1, [&](int y) {
			float *row = depth + static_cast<size_t>(y) * target.Width();
			std::fill(row + x0, row + x1, 1.0f);
		});
	}
}

void CHostMaterialSystem::ReadPixels(int x, int y, int width, int height, uint8 *data, int imageFormat)
{
	CHostTexture &target = CurrentTarget();
	// Written as a subtraction on the target's side, so a huge x or width cannot overflow a sum. A
	// rectangle that is partly outside is refused as a whole and data stays untouched.
	if (!data || width <= 0 || height <= 0 || x < 0 || y < 0 || x > target.Width() - width ||
		y > target.Height() - height)
	{
		Warning("ReadPixels: (%d, %d, %d, %d) is not inside the %dx%d target\n", x, y, width, height,
			target.Width(), target.Height());
		return;
	}
	if (!IsValidFormat(imageFormat) || ImageFormat_IsCompressed(ImageFormat(imageFormat)))
	{
		Warning("ReadPixels: image format %d refused\n", imageFormat);
		return;
	}
	const int bytes = ImageFormat_BytesPerPixel(target.Format());
	const int stride = target.Width() * bytes;
	const uint8 *src =
		std::as_const(target).Pixels().data() + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bytes;
	if (ConvertImageFormat(src, target.Format(), data, ImageFormat(imageFormat), width, height, stride))
		return;
	// No direct conversion: through RGBA8888.
	std::vector<uint8> rgba(static_cast<size_t>(width) * height * 4);
	if (!DecodeTargetPixels(src, target.Format(), rgba.data(), width, height, stride) ||
		!ConvertImageFormat(rgba.data(), IMAGE_FORMAT_RGBA8888, data, ImageFormat(imageFormat), width, height))
		Warning("ReadPixels: no conversion from image format %d to %d\n", target.Format(), imageFormat);
}

// ---------------------------------------------------------------------------
// Fog and tone mapping.

void CHostMaterialSystem::FogColor3ub(uint8 r, uint8 g, uint8 b)
{
	m_FogColor[0] = r;
	m_FogColor[1] = g;
	m_FogColor[2] = b;
}

void CHostMaterialSystem::GetFogColor(uint8 *rgb)
{
	memcpy(rgb, m_FogColor, 3);
}

void CHostMaterialSystem::SetToneMappingScaleLinear(const float *scale3)
{
	memcpy(m_ToneMappingScale, scale3, sizeof(m_ToneMappingScale));
}

void CHostMaterialSystem::GetToneMappingScaleLinear(float *scale3)
{
	memcpy(scale3, m_ToneMappingScale, sizeof(m_ToneMappingScale));
}

void CHostMaterialSystem::ResetToneMappingScale(float value)
{
	m_ToneMappingScale[0] = m_ToneMappingScale[1] = m_ToneMappingScale[2] = value;
}

void CHostMaterialSystem::AddReleaseFunc(MaterialBufferReleaseFunc_t func)
{
	// A function that is already listed is not added again, so registering it twice has no further
	// effect.
	if (func && std::find(m_ReleaseFuncs.begin(), m_ReleaseFuncs.end(), func) == m_ReleaseFuncs.end())
		m_ReleaseFuncs.push_back(func);
}

void CHostMaterialSystem::GetRenderTargetDimensions(int &width, int &height)
{
	CHostTexture &target = CurrentTarget();
	width = target.Width();
	height = target.Height();
}

// ---------------------------------------------------------------------------
// Matrices, depth range and clip planes.

namespace
{
void MultiplyMatrix(const float *a, const float *b, float *out)
{
	// Collected in a local array because out may be one of the inputs: MultMatrix passes the top
	// of a stack as both the left factor and the result.
	float result[16];
	for (int row = 0; row < 4; ++row)
	{
		for (int col = 0; col < 4; ++col)
		{
			float sum = 0.0f;
			for (int k = 0; k < 4; ++k)
				sum += a[row * 4 + k] * b[k * 4 + col];
			result[row * 4 + col] = sum;
		}
	}
	memcpy(out, result, sizeof(result));
}

// The point's fourth component is taken as 1. All four rows are written, so out needs four floats,
// and it must not be the same array as p, which is still read after the first write.
void TransformPoint(const float *m, const float *p, float *out)
{
	for (int row = 0; row < 4; ++row)
		out[row] = m[row * 4] * p[0] + m[row * 4 + 1] * p[1] + m[row * 4 + 2] * p[2] + m[row * 4 + 3];
}

bool IsMatrixMode(int mode)
{
	return mode >= MATERIAL_VIEW && mode <= MATERIAL_MODEL;
}

// A variable's vector (count components, the rest left as they are) when
// the material defines it.
void ReadVector(const CHostMaterial &material, const char *name, float *values, int count)
{
	if (const CHostMaterialVar *var = material.FindDefinedVar(name))
	{
		// A vector shorter than asked for sets only what it has, so the caller's defaults stand
		// for the rest. A single number, in contrast, fills every component.
		if (var->GetType() == MATERIAL_VAR_TYPE_VECTOR && var->VectorSize() < count)
			count = var->VectorSize();
		var->GetVecValue(values, count);
	}
}

float ReadFloat(const CHostMaterial &material, const char *name, float fallback)
{
	// The fallback is for a variable that is missing or undefined. One that holds a texture or a
	// matrix gives 0, not the fallback.
	const CHostMaterialVar *var = material.FindDefinedVar(name);
	return var ? var->GetFloatValue() : fallback;
}

ITexture *ReadTexture(const CHostMaterial &material, const char *name)
{
	const CHostMaterialVar *var = material.FindDefinedVar(name);
	return var ? var->GetTextureValue() : nullptr;
}

// The "ColorCorrection" shader's pixels: the frame copy's texel under the
// pixel, colour-corrected with the material's lookup weights.
struct ColorCorrectionPass
{
	const RasterTexture *m_pFrame = nullptr;
	const CHostColorCorrectionSystem *m_pSystem = nullptr;
	float m_Weights[CHostColorCorrectionSystem::MAX_BLENDED] = {};
	float m_flDefaultWeight = 1.0f;
	int m_nLookups = 0;
};

void ShadeColorCorrection(const void *context, int, int, float u, float v, const float *, float *rgba)
{
	const ColorCorrectionPass &pass = *static_cast<const ColorCorrectionPass *>(context);
	const RasterTexture &frame = *pass.m_pFrame;
	// The small addition catches coordinates that rounding left just below a texel: 2.9995 becomes
	// 3.0005 and picks texel 3, not 2. The clamp keeps u = 1 on the last column.
	const int x = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(frame.m_nWidth) + 1e-3f)), 0,
		frame.m_nWidth - 1);
	const int y = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(frame.m_nHeight) + 1e-3f)), 0,
		frame.m_nHeight - 1);
	const uint8 *texel = frame.m_pRGBA + (static_cast<size_t>(y) * frame.m_nWidth + x) * 4;
	for (int c = 0; c < 4; ++c)
		rgba[c] = static_cast<float>(texel[c]) / 255.0f;
	if (pass.m_pSystem)
		pass.m_pSystem->Correct(pass.m_Weights, pass.m_nLookups, pass.m_flDefaultWeight, rgba);
}

// Indexed by the primitive kind, so the order must follow the MATERIAL_ constants from points to
// quads.
const char *const PRIMITIVE_NAMES[] = {"points", "lines", "triangles", "triangle strip", "line strip", "line loop",
	"polygon", "quads"};
} // namespace

void CHostMaterialSystem::MatrixMode(MaterialMatrixMode_t mode)
{
	// The mode is the index into the matrix stacks, so a value out of range must not be stored.
	if (!IsMatrixMode(mode))
	{
		Warning("MatrixMode: mode %d refused\n", static_cast<int>(mode));
		return;
	}
	m_MatrixMode = mode;
}

void CHostMaterialSystem::PushMatrix()
{
	std::vector<Matrix> &stack = m_MatrixStacks[m_MatrixMode];
	// The base matrix counts too, which leaves room for 31 pushes.
	if (static_cast<int>(stack.size()) >= MAX_MATRIX_STACK)
	{
		Warning("PushMatrix: stack full (%d)\n", MAX_MATRIX_STACK);
		return;
	}
	stack.push_back(stack.back());
}

void CHostMaterialSystem::PopMatrix()
{
	std::vector<Matrix> &stack = m_MatrixStacks[m_MatrixMode];
	if (stack.size() <= 1)
	{
		Warning("PopMatrix: nothing pushed\n");
		return;
	}
	stack.pop_back();
}

void CHostMaterialSystem::LoadIdentity()
{
	Matrix &top = m_MatrixStacks[m_MatrixMode].back();
	for (int i = 0; i < 16; ++i)
		top.m[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

void CHostMaterialSystem::LoadMatrix(const float *matrix16)
{
	memcpy(m_MatrixStacks[m_MatrixMode].back().m, matrix16, sizeof(float) * 16);
}

void CHostMaterialSystem::MultMatrix(const float *matrix16)
{
	// The new matrix goes on the right, so it is applied to a point before what was already on the
	// stack. A translation followed by a rotation turns the object first and then moves it.
	Matrix &top = m_MatrixStacks[m_MatrixMode].back();
	MultiplyMatrix(top.m, matrix16, top.m);
}

void CHostMaterialSystem::GetMatrix(MaterialMatrixMode_t mode, float *matrix16)
{
	if (!IsMatrixMode(mode))
	{
		IMaterialSystem::GetMatrix(mode, matrix16);
		return;
	}
	memcpy(matrix16, CurrentMatrix(mode), sizeof(float) * 16);
}

void CHostMaterialSystem::DepthRange(float zNear, float zFar)
{
	m_flDepthNear = zNear;
	m_flDepthFar = zFar;
}

void CHostMaterialSystem::PushCustomClipPlane(const float *plane)
{
	if (static_cast<int>(m_ClipPlanes.size()) >= CRasterizer::MAX_CLIP_PLANES)
	{
		Warning("PushCustomClipPlane: at most %d planes\n", CRasterizer::MAX_CLIP_PLANES);
		return;
	}
	m_ClipPlanes.push_back({plane[0], plane[1], plane[2], plane[3]});
}

void CHostMaterialSystem::PopCustomClipPlane()
{
	if (m_ClipPlanes.empty())
	{
		Warning("PopCustomClipPlane: nothing pushed\n");
		return;
	}
	m_ClipPlanes.pop_back();
}

// ---------------------------------------------------------------------------
// Meshes and drawing.

void CHostMaterialSystem::Bind(IMaterial *material, void *proxyData)
{
	// Kept even when there is no proxy to run: a mesh without a material of its own is drawn with
	// this one.
	m_pBound = material;
	if (!m_ProxyFactory || !material)
		return;
	const auto found = m_ProxyEntryOf.find(material);
	if (found == m_ProxyEntryOf.end())
		return;
	// Copied out of the map before any proxy runs, since a proxy that loads materials may add to
	// the map and move the entries.
	const size_t i = found->second;
	if (!m_ProxyMaterials[i].m_bMade)
		MakeProxies(m_ProxyMaterials[i]);
	// By index: a proxy may load materials while it binds.
	for (size_t p = 0; p < m_ProxyMaterials[i].m_Proxies.size(); ++p)
		m_ProxyMaterials[i].m_Proxies[p]->OnBind(proxyData);
}

// There is one mesh for all callers. Each has to finish its lock, writes and draw before the next
// asks for it, and the material set here replaces the one set before.
IMesh *CHostMaterialSystem::GetDynamicMesh(bool buffered, IMesh *vertexOverride, IMesh *indexOverride,
	IMaterial *material)
{
	m_pMesh->SetMaterial(material);
	return m_pMesh.get();
}

// Finds RGBA8888 pixels for a texture in the cheapest way its format allows. The result may point
// into the texture or into scratch, so both must stay unchanged until the draw is over. False
// means that there is nothing to sample.
bool CHostMaterialSystem::SampleSource(CHostTexture *texture, bool clamp, std::vector<uint8> &scratch,
	RasterTexture &out)
{
	if (!texture || texture->Width() <= 0 || texture->Height() <= 0)
		return false;
	out.m_nWidth = texture->Width();
	out.m_nHeight = texture->Height();
	out.m_bClamp = clamp;
	out.m_nLevels = 1;
	if (texture->Format() == IMAGE_FORMAT_DXT1 || texture->Format() == IMAGE_FORMAT_DXT5)
	{
		// Sampled from its blocks decoded once.
		const std::vector<uint8> &decoded = texture->DecodedMips();
		if (decoded.empty())
			return false;
		out.m_pRGBA = decoded.data();
		out.m_nLevels = ImageMipCount(texture->Width(), texture->Height(), 1);
		return true;
	}
	if (texture->UsesWorkingCopy())
	{
		// Sampled from its working copy (a copy of that while it is drawn
		// into).
		const uint8 *working = WorkingPixels(*texture);
		if (texture != &CurrentTarget())
		{
			out.m_pRGBA = working;
			return true;
		}
		// The texture is the current target. Its pixels are copied so that the draw reads what was
		// there before it and not what it has just written.
		scratch.assign(working, working + static_cast<size_t>(texture->Width()) * texture->Height() * 4);
		out.m_pRGBA = scratch.data();
		return true;
	}
	if (texture->Format() == IMAGE_FORMAT_RGBA8888 && texture != &CurrentTarget())
	{
		out.m_pRGBA = std::as_const(*texture).Pixels().data();
		// A loaded texture's mip levels follow its top level.
		const size_t top = static_cast<size_t>(texture->Width()) * texture->Height() * 4;
		// More bytes than the top level needs mean that smaller levels are stored behind it.
		// Render targets keep to one level.
		if (!texture->IsRenderTarget() && std::as_const(*texture).Pixels().size() > top)
			out.m_nLevels = ImageMipCount(texture->Width(), texture->Height(), 1);
		return true;
	}
	// Reached by formats that have neither blocks nor a working copy, and by an RGBA8888 texture
	// that is itself the target, which needs a copy for the same reason as above.
	scratch.resize(static_cast<size_t>(texture->Width()) * texture->Height() * 4);
	if (!DecodeTexture(*texture, scratch.data()))
		return false;
	out.m_pRGBA = scratch.data();
	return true;
}

uint8 *CHostMaterialSystem::WorkingPixels(CHostTexture &texture)
{
	std::vector<uint8> &working = texture.WorkingStorage();
	// Decoded only when the copy does not match the texture. The pointer may be used for writing
	// too, and whoever does so has to call WorkingWritten, or the texture's own pixels will not
	// follow.
	if (!texture.WorkingCurrent())
	{
		working.resize(static_cast<size_t>(texture.Width()) * texture.Height() * 4);
		DecodeTexture(texture, working.data());
		texture.SetWorkingCurrent();
	}
	return working.data();
}

bool CHostMaterialSystem::DecodeTexture(const CHostTexture &texture, uint8 *rgba)
{
	const int width = texture.Width(), height = texture.Height();
	const int stride = width * ImageFormat_BytesPerPixel(texture.Format());
	// A texture holding fewer pixels than its size and format need (none
	// stored) decodes to black rather than reading past them.
	const size_t needed = stride > 0 ? static_cast<size_t>(height) * static_cast<size_t>(stride) : 1;
	if (width > 0 && height > 0 && texture.Pixels().size() < needed)
	{
		memset(rgba, 0, static_cast<size_t>(width) * height * 4);
		return false;
	}
	m_Raster.SetThreads(host_render_threads.GetInt());
	const int bands = (height + CRasterizer::BAND_ROWS - 1) / CRasterizer::BAND_ROWS;
	// Atomic because the bands may run on several threads. It is only ever changed to false, so
	// their order does not matter.
	std::atomic<bool> decoded{true};
	m_Raster.RunBands(bands, [&](int band) {
		const int y0 = band * CRasterizer::BAND_ROWS;
		const int rows = std::min(CRasterizer::BAND_ROWS, height - y0);
		if (!DecodeTargetPixels(texture.Pixels().data() + static_cast<size_t>(y0) * stride, texture.Format(),
				rgba + static_cast<size_t>(y0) * width * 4, width, rows, stride))
			decoded = false;
	});
	return decoded;
}

void CHostMaterialSystem::EncodeTexture(const uint8 *rgba, CHostTexture &texture)
{
	const int width = texture.Width(), height = texture.Height();
	const int bytes = ImageFormat_BytesPerPixel(texture.Format());
	uint8 *dst = texture.Pixels().data();
	m_Raster.SetThreads(host_render_threads.GetInt());
	const int bands = (height + CRasterizer::BAND_ROWS - 1) / CRasterizer::BAND_ROWS;
	m_Raster.RunBands(bands, [&](int band) {
		const size_t first = static_cast<size_t>(band) * CRasterizer::BAND_ROWS * width;
		// The last band is cut at the end of the image, since the height need not be a multiple of
		// the band's rows.
		const size_t last = std::min(first + static_cast<size_t>(CRasterizer::BAND_ROWS) * width,
			static_cast<size_t>(height) * width);
		EncodeTargetPixels(rgba + first * 4, texture.Format(), dst + first * bytes, last - first);
	});
}

// Compared with case, so a material that spells the name differently is first offered to the
// shader library.
bool CHostMaterialSystem::IsBuiltInShader(const char *shader)
{
	return !strcmp(shader, "Unlit") || !strcmp(shader, "Modulate") || !strcmp(shader, "Wireframe") ||
		!strcmp(shader, "Refract") || !strcmp(shader, "WriteZ") || !strcmp(shader, "ColorCorrection");
}

void CHostMaterialSystem::ReportUndrawnShader(const CHostMaterial &material)
{
	const char *shader = material.GetShaderName();
	// Each shader name is reported once, compared without case, with the first material that used
	// it. Without this list a material drawn every frame would fill the console.
	for (const std::string &name : m_ReportedShaders)
	{
		if (!strcasecmp(name.c_str(), shader))
			return;
	}
	Msg("Shader \"%s\" (material \"%s\") is not drawn by the host\n", shader, material.GetName());
	m_ReportedShaders.push_back(shader);
}

void CHostMaterialSystem::DrawPrimitives(IMaterial *material, int kind, std::vector<RasterVertex> &vertices,
	const std::vector<int> &indices, bool screenSpace, int journalKind, int vertexCount)
{
	CHostMaterial *own = nullptr;
	// Turns the interface pointer into one of this system's materials by comparing addresses. A
	// null material is passed over quietly, an unknown one with a warning.
	for (const auto &candidate : m_Materials)
	{
		if (candidate.get() == material)
			own = candidate.get();
	}
	if (!own)
	{
		if (material)
			Warning("Draw: not a material of the material system\n");
		return;
	}
	CHostTexture &target = CurrentTarget();
	const int perPrimitive = kind == MATERIAL_TRIANGLES ? 3 : kind == MATERIAL_LINES ? 2 : 1;
	int primitives = static_cast<int>(indices.size()) / perPrimitive;
	// The shader's name as the material holds it (no copy: a frame of draws
	// allocates nothing).
	std::string_view shader = own->GetShaderName();
	// Written before the tests that may end the draw, so the journal also lists draws that put
	// down no pixel, such as those of no-draw materials or with an undrawn shader.
	if (m_pJournal && host_journal_render.GetInt())
	{
		char text[64];
		CHostJournal::Entry &entry = m_pJournal->Add("render");
		entry.Set("op", "draw").Set("material", own->GetName()).Set("shader", own->GetShaderName());
		entry.Set("target", target.GetName());
		snprintf(text, sizeof(text), "%d %d %d %d", m_nViewX, m_nViewY, m_nViewWidth, m_nViewHeight);
		entry.Set("viewport", text);
		entry.Set("kind", PRIMITIVE_NAMES[journalKind]).Set("primitives", primitives).Set("vertices", vertexCount);
		std::string vars;
		for (const auto &var : own->Vars())
		{
			if (var->GetType() == MATERIAL_VAR_TYPE_UNDEFINED)
				continue;
			if (!vars.empty())
				vars += "; ";
			vars += std::string(var->GetName()) + " " + var->Describe();
		}
		entry.Set("vars", vars);
	}
	if (own->GetMaterialVarFlag(MATERIAL_VAR_NO_DRAW) || own->IsErrorMaterial() || primitives == 0)
		return;
	if (!IsBuiltInShader(own->GetShaderName()))
	{
		// A shader of the shader library runs its halves on every draw
		// (with or without pixels); one that gave way to a shader of the
		// host's is drawn as that.
		const HostShaderPrimitives drawn = {kind, &vertices, &indices, m_pDrawNormals, screenSpace};
		if (m_pShaderSystem->DrawMaterial(*own, drawn))
			return;
		// Read again, as the library may have replaced the material's shader during the call
		// above. The earlier view pointed at the old name and must not be used any more.
		shader = own->GetShaderName();
		if (!IsBuiltInShader(own->GetShaderName()))
		{
			ReportUndrawnShader(*own);
			return;
		}
	}
	// Comes after the shader library on purpose: its shaders also run when no pixels are wanted,
	// the built-in ones do not.
	if (!DrawsPixels())
		return;
	const bool wireframe = shader == "Wireframe" || own->GetMaterialVarFlag(MATERIAL_VAR_WIREFRAME);

	RasterState state;
	state.m_nViewX = m_nViewX;
	state.m_nViewY = m_nViewY;
	state.m_nViewWidth = m_nViewWidth;
	state.m_nViewHeight = m_nViewHeight;
	state.m_flDepthNear = m_flDepthNear;
	state.m_flDepthFar = m_flDepthFar;
	const bool translucent = own->GetMaterialVarFlag(MATERIAL_VAR_TRANSLUCENT);
	const bool additive = own->GetMaterialVarFlag(MATERIAL_VAR_ADDITIVE);
	// The first match wins: the Modulate shader beats the additive flag, and additive beats
	// translucent. A material with both flags is therefore added, not mixed.
	state.m_Blend = shader == "Modulate" ? RASTER_BLEND_MODULATE
		: additive                      ? RASTER_BLEND_ADDITIVE
		: translucent                   ? RASTER_BLEND_ALPHA
										: RASTER_BLEND_OPAQUE;
	const bool ignoreZ = screenSpace || own->GetMaterialVarFlag(MATERIAL_VAR_IGNOREZ);
	state.m_bDepthTest = !ignoreZ;
	// Blended surfaces test depth but do not write it, so what is drawn behind them later still
	// shows through.
	state.m_bDepthWrite = !ignoreZ && state.m_Blend == RASTER_BLEND_OPAQUE;
	// "WriteZ" lays down depth only: what is drawn behind it later is hidden.
	state.m_bColorWrite = shader != "WriteZ";
	state.m_bAlphaTest = own->GetMaterialVarFlag(MATERIAL_VAR_ALPHATEST);
	state.m_flAlphaReference = ReadFloat(*own, "$alphatestreference", 0.5f);
	state.m_bCullBack = !screenSpace && !own->GetMaterialVarFlag(MATERIAL_VAR_NOCULL);
	state.m_bFog = !screenSpace && m_nFogMode == 1 && !own->GetMaterialVarFlag(MATERIAL_VAR_NOFOG);
	state.m_flFogStart = m_flFogStart;
	state.m_flFogEnd = m_flFogEnd;
	for (int i = 0; i < 3; ++i)
		state.m_FogColor[i] = m_FogColor[i] / 255.0f;
	state.m_nClipPlanes = screenSpace ? 0 : static_cast<int>(m_ClipPlanes.size());
	// Sets only what "$color" provides, so the colour the state starts with holds when the
	// material has none. Alpha comes from a variable of its own.
	ReadVector(*own, "$color", state.m_ConstantColor, 3);
	state.m_ConstantColor[3] = ReadFloat(*own, "$alpha", 1.0f);

	std::vector<uint8> textureScratch, normalScratch;
	RasterTexture texture, normalMap;
	ColorCorrectionPass correction;
	RasterProgram correctionProgram;
	if (shader == "ColorCorrection")
	{
		if (!SampleSource(OwnTexture(ReadTexture(*own, "$basetexture")), true, textureScratch, texture) ||
			texture.m_nWidth <= 0 || texture.m_nHeight <= 0)
			return;
		correction.m_pFrame = &texture;
		correction.m_pSystem = m_pColorCorrection;
		correction.m_flDefaultWeight = ReadFloat(*own, "$weight_default", 1.0f);
		correction.m_nLookups = static_cast<int>(ReadFloat(*own, "$num_lookups", 0.0f));
		for (int i = 0; i < CHostColorCorrectionSystem::MAX_BLENDED; ++i)
		{
			// Spells "$weight0", "$weight1" and so on with a single digit. The scheme works for at
			// most ten lookups.
			const char name[] = {'$', 'w', 'e', 'i', 'g', 'h', 't', static_cast<char>('0' + i), 0};
			correction.m_Weights[i] = ReadFloat(*own, name, 0.0f);
		}
		correctionProgram.m_pShade = ShadeColorCorrection;
		correctionProgram.m_pContext = &correction;
		// The state refers to locals of this method. They last long enough because Rasterize
		// finishes the draw before it returns.
		state.m_pProgram = &correctionProgram;
	}
	else if (shader == "Refract")
	{
		ReadVector(*own, "$refracttint", state.m_ConstantColor, 3);
		// The background is taken from this texture and not from the target, so the frame has to
		// be copied there before a refracting surface is drawn. The normal map below is optional.
		if (!SampleSource(FindOwnTexture("_rt_PowerOfTwoFB"), true, textureScratch, texture))
			return;
		state.m_pTexture = &texture;
		state.m_bScreenTexture = true;
		state.m_flRefractAmount = ReadFloat(*own, "$refractamount", 0.0f);
		if (SampleSource(OwnTexture(ReadTexture(*own, "$normalmap")), false, normalScratch, normalMap))
			state.m_pNormalMap = &normalMap;
	}
	else if (!wireframe)
	{
		CHostTexture *base = OwnTexture(ReadTexture(*own, "$basetexture"));
		if (SampleSource(base, base && base->IsRenderTarget(), textureScratch, texture))
			state.m_pTexture = &texture;
	}
	// Vertex colours count for the wireframe shader and for materials that
	// ask for them; otherwise vertices are white.
	const bool vertexColor = wireframe || own->GetMaterialVarFlag(MATERIAL_VAR_VERTEXCOLOR);
	const bool vertexAlpha = wireframe || own->GetMaterialVarFlag(MATERIAL_VAR_VERTEXALPHA);
	// Changes the caller's vertices in place. That is fine for the buffers of this class, which
	// are refilled for each draw, but a caller that wants to reuse its vertices must not count on
	// their colours.
	if (!vertexColor || !vertexAlpha)
	{
		for (RasterVertex &v : vertices)
		{
			if (!vertexColor)
				v.m_Color[0] = v.m_Color[1] = v.m_Color[2] = 1.0f;
			if (!vertexAlpha)
				v.m_Color[3] = 1.0f;
		}
	}
	Rasterize(state, kind, wireframe, vertices, indices, primitives);
}

void CHostMaterialSystem::Rasterize(const RasterState &state, int kind, bool wireframe,
	const std::vector<RasterVertex> &vertices, const std::vector<int> &indices, int primitives)
{
	CHostTexture &target = CurrentTarget();
	const std::vector<RasterVertex> *drawn = &vertices;

	// The surface: the target's own RGBA8888 pixels, its working copy, or a
	// copy of its pixels written back in its format.
	const bool working = target.UsesWorkingCopy();
	// Direct means that the rasteriser draws straight into pixels that persist. Otherwise the
	// whole target is decoded into scratch here and encoded back at the end, so even a tiny draw
	// costs the full size twice.
	const bool direct = working || target.Format() == IMAGE_FORMAT_RGBA8888;
	RasterSurface surface;
	surface.m_nWidth = target.Width();
	surface.m_nHeight = target.Height();
	// A null depth pointer tells the rasteriser that the target has none.
	surface.m_pDepth = target.Depth().empty() ? nullptr : target.Depth().data();
	if (working)
	{
		surface.m_pRGBA = WorkingPixels(target);
	}
	else if (direct)
	{
		surface.m_pRGBA = target.Pixels().data();
	}
	else
	{
		m_TargetScratch.resize(static_cast<size_t>(target.Width()) * target.Height() * 4);
		if (!DecodeTexture(target, m_TargetScratch.data()))
		{
			Warning("Draw: no pixels for image format %d\n", target.Format());
			return;
		}
		surface.m_pRGBA = m_TargetScratch.data();
	}
	m_Raster.SetThreads(host_render_threads.GetInt());
	int64 passed = 0;
	if (kind == MATERIAL_TRIANGLES && wireframe)
	{
		std::vector<int> edges;
		edges.reserve(indices.size() * 2);
		for (size_t t = 0; t + 2 < indices.size(); t += 3)
		{
			// Each triangle becomes three lines: corners 5, 6, 7 give 5-6, 6-7 and 7-5. An edge
			// shared by two triangles is drawn twice, and its pixels count twice for an occlusion
			// query.
			const int corner[3] = {indices[t], indices[t + 1], indices[t + 2]};
			for (int i = 0; i < 3; ++i)
			{
				edges.push_back(corner[i]);
				edges.push_back(corner[(i + 1) % 3]);
			}
		}
		passed = m_Raster.DrawLines(surface, state, drawn->data(), edges.data(), static_cast<int>(edges.size() / 2));
	}
	else if (kind == MATERIAL_TRIANGLES)
	{
		passed = m_Raster.DrawTriangles(surface, state, drawn->data(), indices.data(), primitives);
	}
	else if (kind == MATERIAL_LINES)
	{
		passed = m_Raster.DrawLines(surface, state, drawn->data(), indices.data(), primitives);
	}
	else
	{
		passed = m_Raster.DrawPoints(surface, state, drawn->data(), indices.data(), primitives);
	}
	// Every draw between begin and end adds its passed pixels here, whichever material or target
	// it used.
	if (m_nActiveQuery >= 0)
		m_Queries[static_cast<size_t>(m_nActiveQuery)].m_nCounting += passed;
	if (working)
	{
		// Each pixel becomes what the format keeps of it, as if it had been
		// written in the format and read back for the next draw.
		const FormatRounding &rounding = *RoundingOf(target.Format());
		if (!rounding.m_bExact)
		{
			const int width = target.Width(), height = target.Height();
			uint8 *pixels = surface.m_pRGBA;
			m_Raster.RunBands((height + CRasterizer::BAND_ROWS - 1) / CRasterizer::BAND_ROWS, [&](int band) {
				const int y0 = band * CRasterizer::BAND_ROWS;
				const int rows = std::min(CRasterizer::BAND_ROWS, height - y0);
				RoundPixels(rounding, pixels + static_cast<size_t>(y0) * width * 4, static_cast<size_t>(rows) * width);
			});
		}
		// Marks the target's own pixels as behind the working copy. They are encoded later, when
		// something needs them in the format.
		target.WorkingWritten();
	}
	else if (!direct)
	{
		EncodeTexture(m_TargetScratch.data(), target);
	}
}

void CHostMaterialSystem::DrawMesh(const CHostMesh &mesh, int firstIndex, int indexCount)
{
	// A material given to the mesh goes before the bound one, which serves only when the mesh has
	// none.
	IMaterial *material = mesh.Material() ? mesh.Material() : m_pBound;
	const int vertexCount = mesh.VertexCount();
	int first = firstIndex < 0 ? 0 : firstIndex;
	// With 12 indices, a draw from 6 with a count of 0 takes the remaining 6, and a negative first
	// index takes all 12. The check below compares against what is left instead of adding first
	// and count, which might overflow.
	int count = firstIndex < 0 || indexCount <= 0 ? mesh.IndexCount() - first : indexCount;
	if (first > mesh.IndexCount() || count < 0 || count > mesh.IndexCount() - first)
	{
		Warning("Draw: indices %d to %d past the mesh's %d\n", first, first + count, mesh.IndexCount());
		return;
	}
	// A mesh without indices draws its vertices in order. The index lists
	// are kept from draw to draw: a frame of meshes allocates nothing.
	std::vector<int> &source = m_MeshSource;
	source.clear();
	if (mesh.IndexCount() == 0)
	{
		first = 0;
		count = vertexCount;
		for (int i = 0; i < vertexCount; ++i)
			source.push_back(i);
	}
	else
	{
		for (int i = first; i < first + count; ++i)
		{
			const int index = mesh.Indices()[i];
			// One index past the vertices drops the whole draw, since it would read beyond the
			// vertex buffer. Nothing has been drawn yet at this point.
			if (index >= vertexCount)
			{
				Warning("Draw: index %d past the %d vertices written; draw dropped\n", index, vertexCount);
				return;
			}
			source.push_back(index);
		}
	}
	// Each kind as points, lines or triangles.
	const int kind = mesh.PrimitiveType();
	std::vector<int> &indices = m_MeshIndices;
	indices.clear();
	int drawKind = MATERIAL_TRIANGLES;
	const int n = static_cast<int>(source.size());
	switch (kind)
	{
	case MATERIAL_POINTS:
		drawKind = MATERIAL_POINTS;
		indices = source;
		break;
	case MATERIAL_LINES:
		drawKind = MATERIAL_LINES;
		// An odd index at the end has no partner and is dropped: 5 indices make 2 lines.
		indices.assign(source.begin(), source.begin() + (n / 2) * 2);
		break;
	case MATERIAL_LINE_STRIP:
	case MATERIAL_LINE_LOOP:
		drawKind = MATERIAL_LINES;
		for (int i = 0; i + 1 < n; ++i)
		{
			indices.push_back(source[i]);
			indices.push_back(source[i + 1]);
		}
		// The closing line is left out for two points, where it would only repeat the line between
		// them.
		if (kind == MATERIAL_LINE_LOOP && n > 2)
		{
			indices.push_back(source[n - 1]);
			indices.push_back(source[0]);
		}
		break;
	case MATERIAL_TRIANGLE_STRIP:
		// Every other triangle turned round so that all keep one winding.
		for (int i = 0; i + 2 < n; ++i)
		{
			// Triangle 0 takes the entries 0, 1, 2 and triangle 1 takes 2, 1, 3. Without the swap
			// every second triangle would face away and be culled.
			indices.push_back(source[i + (i & 1)]);
			indices.push_back(source[i + 1 - (i & 1)]);
			indices.push_back(source[i + 2]);
		}
		break;
	case MATERIAL_POLYGON:
		for (int i = 1; i + 1 < n; ++i)
		{
			indices.push_back(source[0]);
			indices.push_back(source[i]);
			indices.push_back(source[i + 1]);
		}
		break;
	case MATERIAL_QUADS:
		// Corners left over after the last whole quad are not drawn: 7 indices make one quad. The
		// same holds for the triangle list below, which drops one or two spare indices.
		for (int q = 0; q + 3 < n; q += 4)
		{
			const int quad[6] = {0, 1, 2, 0, 2, 3};
			for (int corner : quad)
				indices.push_back(source[q + corner]);
		}
		break;
	default:
		indices.assign(source.begin(), source.begin() + (n / 3) * 3);
		break;
	}
	// Into clip space: projection x view x model; the clip planes are
	// measured in the world (after the model matrix).
	float viewProjection[16];
	// Multiplied once for all vertices. The model matrix stays out of it, because each vertex is
	// needed in the world as well, for the clip planes.
	MultiplyMatrix(CurrentMatrix(MATERIAL_PROJECTION), CurrentMatrix(MATERIAL_VIEW), viewProjection);
	const float *model = CurrentMatrix(MATERIAL_MODEL);
	// Without pixels only the journal needs the draw: no vertices.
	std::vector<RasterVertex> &vertices = m_MeshVertices;
	vertices.resize(static_cast<size_t>(DrawsPixels() ? vertexCount : 0));
	// Normals in the world, for the programs that read them.
	m_MeshNormals.resize(vertices.size() * 3);
	for (int i = 0; i < static_cast<int>(vertices.size()); ++i)
	{
		const HostMeshVertex &in = mesh.Vertices()[i];
		RasterVertex &out = vertices[static_cast<size_t>(i)];
		float world[4];
		TransformPoint(model, in.m_Position, world);
		TransformPoint(viewProjection, world, out.m_Clip);
		// The mesh stores colours as blue, green, red, alpha, and the rasteriser wants red first,
		// so the first and third bytes change places. Bytes become 0 to 1.
		out.m_Color[0] = in.m_Color[2] / 255.0f;
		out.m_Color[1] = in.m_Color[1] / 255.0f;
		out.m_Color[2] = in.m_Color[0] / 255.0f;
		out.m_Color[3] = in.m_Color[3] / 255.0f;
		out.m_TexCoord[0] = in.m_TexCoord[0][0];
		out.m_TexCoord[1] = in.m_TexCoord[0][1];
		for (int axis = 0; axis < 3; ++axis)
		{
			// Only the upper 3x3 part of the model matrix is used, as a normal has no position.
			// The result is not brought back to length 1, so a model matrix that scales also
			// scales the normals.
			m_MeshNormals[static_cast<size_t>(i) * 3 + axis] = model[axis * 4] * in.m_Normal[0] +
				model[axis * 4 + 1] * in.m_Normal[1] + model[axis * 4 + 2] * in.m_Normal[2];
		}
		for (size_t p = 0; p < 2; ++p)
		{
			// Signed distance from the plane, the normal times the position minus the plane's
			// fourth value: a normal of (0, 0, 1) with a value of 10 puts a point at height 15 at
			// distance 5. Slots without a plane hold 0.
			out.m_Distance[p] = p < m_ClipPlanes.size() ? world[0] * m_ClipPlanes[p][0] +
					world[1] * m_ClipPlanes[p][1] + world[2] * m_ClipPlanes[p][2] - m_ClipPlanes[p][3]
														 : 0.0f;
		}
	}
	m_pDrawNormals = m_MeshNormals.empty() ? nullptr : m_MeshNormals.data();
	DrawPrimitives(material, drawKind, vertices, indices, false, kind, vertexCount);
	// The pointer refers to this mesh's normals only. A screen rectangle drawn later must not pass
	// them on to a shader.
	m_pDrawNormals = nullptr;
	// Without pixels the rasteriser counted nothing, so an active query would read 0 and its
	// object would seem hidden. A line-of-sight test supplies an estimate instead, for triangles
	// only.
	if (!DrawsPixels() && !m_bInStubMode && m_nActiveQuery >= 0 && m_OcclusionLineOfSight &&
		drawKind == MATERIAL_TRIANGLES)
	{
		std::vector<Vector> world(static_cast<size_t>(vertexCount));
		for (int i = 0; i < vertexCount; ++i)
		{
			float w[4];
			TransformPoint(model, mesh.Vertices()[i].m_Position, w);
			world[static_cast<size_t>(i)].Init(w[0], w[1], w[2]);
		}
		m_Queries[static_cast<size_t>(m_nActiveQuery)].m_nCounting += TracedOcclusionCount(world, indices);
	}
}

// Estimates how many pixels the triangles would cover: their projected areas are added up, and a
// single trace from the eye to their centre decides between all of it and none. Partly hidden
// shapes therefore count in full or not at all.
int64 CHostMaterialSystem::TracedOcclusionCount(const std::vector<Vector> &world, const std::vector<int> &triangles) const
{
	float viewProjection[16];
	MultiplyMatrix(CurrentMatrix(MATERIAL_PROJECTION), CurrentMatrix(MATERIAL_VIEW), viewProjection);
	const float halfWidth = 0.5f * static_cast<float>(m_nViewWidth);
	const float halfHeight = 0.5f * static_cast<float>(m_nViewHeight);
	double area = 0.0;
	Vector centre(0.0f, 0.0f, 0.0f);
	int corners = 0;
	for (size_t t = 0; t + 2 < triangles.size(); t += 3)
	{
		float screen[3][2];
		bool inFront = true;
		for (int c = 0; c < 3; ++c)
		{
			const Vector &p = world[static_cast<size_t>(triangles[t + static_cast<size_t>(c)])];
			const float point[3] = {p.x, p.y, p.z};
			float clip[4];
			TransformPoint(viewProjection, point, clip);
			// A triangle with a corner at or behind the eye is left out whole, since dividing by w
			// would put the corner in the wrong place. The negated form also turns away a NaN.
			if (!(clip[3] > 1.0e-4f))
			{
				inFront = false;
				break;
			}
			// In pixels from the middle of the viewport: at a width of 640, x runs from -320 to
			// 320. The offset to the viewport's corner is left out because it does not change an
			// area.
			screen[c][0] = clip[0] / clip[3] * halfWidth;
			screen[c][1] = clip[1] / clip[3] * halfHeight;
		}
		if (!inFront)
			continue;
		// Half the cross product of two edges: a right triangle with sides of 10 and 20 pixels
		// gives 100. The absolute value counts triangles facing either way, so the far side of a
		// closed box adds to the sum as well.
		area += 0.5 * std::fabs(static_cast<double>((screen[1][0] - screen[0][0]) * (screen[2][1] - screen[0][1]) -
			(screen[2][0] - screen[0][0]) * (screen[1][1] - screen[0][1])));
		for (size_t c = 0; c < 3; ++c)
			centre += world[static_cast<size_t>(triangles[t + c])];
		corners += 3;
	}
	if (corners == 0 || !(area > 0.0))
		return 0;
	// The mean of all corners used. A vertex shared by several triangles is counted once for each
	// of them and pulls the centre towards itself.
	centre = centre * (1.0f / static_cast<float>(corners));
	// The eye: the view matrix maps it to the origin (eye = -R^T t).
	const float *view = CurrentMatrix(MATERIAL_VIEW);
	Vector eye;
	for (int axis = 0; axis < 3; ++axis)
		eye[axis] = -(view[axis] * view[3] + view[4 + axis] * view[7] + view[8 + axis] * view[11]);
	// A draw whose depth range ends before the world's lies in front of
	// everything the world drew: only its area counts.
	if (m_flDepthFar >= 1.0f && !m_OcclusionLineOfSight(eye, centre))
		return 0;
	// The area is capped at that of the viewport, because overlapping triangles may add up to
	// more. A visible shape gives at least 1, so even one smaller than a pixel does not read as
	// hidden.
	const double screenArea = 4.0 * static_cast<double>(halfWidth) * static_cast<double>(halfHeight);
	return static_cast<int64>(std::max(1.0, std::round(std::min(area, screenArea))));
}

void CHostMaterialSystem::DrawScreenSpaceRectangle(IMaterial *material, int destX, int destY, int width, int height,
	float srcX0, float srcY0, float srcX1, float srcY1, int srcWidth, int srcHeight)
{
	if (width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0 || m_nViewWidth <= 0 || m_nViewHeight <= 0)
		return;
	// Far outside any target: nothing to draw (and no sum may overflow).
	const int limit = 4 * MAX_TEXTURE_SIZE;
	if (destX < -limit || destX > limit || destY < -limit || destY > limit)
		return;
	// Cutting the size at twice the limit loses nothing: from the leftmost start, -limit, it still
	// reaches limit, beyond any target.
	width = width > 2 * limit ? 2 * limit : width;
	height = height > 2 * limit ? 2 * limit : height;
	// Corners in the viewport's clip space; the rasteriser clips what lies
	// outside the viewport and the target.
	const float vw = static_cast<float>(m_nViewWidth), vh = static_cast<float>(m_nViewHeight);
	// Pixels map to -1 to 1 across the viewport, with y turned over. In a 640x480 viewport, destX
	// 160 gives -0.5 and destY 120 gives 0.5.
	const float x0 = 2.0f * static_cast<float>(destX) / vw - 1.0f;
	const float x1 = 2.0f * static_cast<float>(destX + width) / vw - 1.0f;
	const float y0 = 1.0f - 2.0f * static_cast<float>(destY) / vh;
	const float y1 = 1.0f - 2.0f * static_cast<float>(destY + height) / vh;
	// The last source column and row are included, hence the added 1: 0 to 639 of 640 gives 0 to
	// 1.
	const float u0 = srcX0 / static_cast<float>(srcWidth), u1 = (srcX1 + 1.0f) / static_cast<float>(srcWidth);
	const float v0 = srcY0 / static_cast<float>(srcHeight), v1 = (srcY1 + 1.0f) / static_cast<float>(srcHeight);
	// The quad's vertices and indices are kept from draw to draw: a frame of
	// full-screen passes allocates nothing.
	std::vector<RasterVertex> &vertices = m_QuadVertices;
	vertices.resize(4);
	static const std::vector<int> kQuadIndices = {0, 1, 2, 0, 2, 3};
	const float corners[4][4] = {{x0, y0, u0, v0}, {x1, y0, u1, v0}, {x1, y1, u1, v1}, {x0, y1, u0, v1}};
	for (int i = 0; i < 4; ++i)
	{
		RasterVertex &v = vertices[static_cast<size_t>(i)];
		// The buffer is kept from the previous draw, which may have changed its colours, so each
		// vertex starts from scratch.
		v = RasterVertex{};
		v.m_Clip[0] = corners[i][0];
		v.m_Clip[1] = corners[i][1];
		v.m_Clip[3] = 1.0f;
		v.m_TexCoord[0] = corners[i][2];
		v.m_TexCoord[1] = corners[i][3];
		v.m_Color[0] = v.m_Color[1] = v.m_Color[2] = v.m_Color[3] = 1.0f;
	}
	// The x and y limits of the clip volume are the viewport's; a rectangle
	// past them is cut by the clipping.
	DrawPrimitives(material, MATERIAL_TRIANGLES, vertices, kQuadIndices, true, MATERIAL_QUADS, 4);
}

void CHostMaterialSystem::DrawFullScreenQuad(IMaterial *material)
{
	// A source of one texel from 0 to 0 spans 0 to 1 in both directions, so the whole texture is
	// stretched over the viewport whatever its size.
	DrawScreenSpaceRectangle(material, 0, 0, m_nViewWidth, m_nViewHeight, 0.0f, 0.0f, 0.0f, 0.0f, 1, 1);
}

void CHostMaterialSystem::CopyRenderTargetToTextureEx(ITexture *texture, const Rect_t *srcRect,
	const Rect_t *dstRect)
{
	CHostTexture *dest = OwnTexture(texture);
	if (!dest)
	{
		Warning("CopyRenderTargetToTextureEx: not a texture of the material system\n");
		return;
	}
	CHostTexture &source = CurrentTarget();
	Rect_t src = srcRect ? *srcRect : Rect_t{0, 0, source.Width(), source.Height()};
	Rect_t dst = dstRect ? *dstRect : Rect_t{0, 0, dest->Width(), dest->Height()};
	if (m_pJournal && host_journal_render.GetInt())
	{
		char text[64];
		CHostJournal::Entry &entry = m_pJournal->Add("render");
		entry.Set("op", "copy").Set("target", source.GetName()).Set("texture", dest->GetName());
		snprintf(text, sizeof(text), "%d %d %d %d", src.x, src.y, src.width, src.height);
		entry.Set("source", text);
		snprintf(text, sizeof(text), "%d %d %d %d", dst.x, dst.y, dst.width, dst.height);
		entry.Set("dest", text);
	}
	// A frame nobody looks at copies no pixels either.
	if (!DrawsPixels())
		return;
	// Both rectangles come from the caller. Keeping positions and sizes within these limits means
	// that the sums in the loops below fit an int.
	const int limit = 4 * MAX_TEXTURE_SIZE;
	if (src.x < -limit || src.x > limit || src.y < -limit || src.y > limit || dst.x < -limit || dst.x > limit ||
		dst.y < -limit || dst.y > limit)
		return;
	if (src.width <= 0 || src.height <= 0 || dst.width <= 0 || dst.height <= 0 ||
		src.width > MAX_TEXTURE_SIZE || src.height > MAX_TEXTURE_SIZE || dst.width > MAX_TEXTURE_SIZE ||
		dst.height > MAX_TEXTURE_SIZE)
		return;
	// The source's RGBA8888 pixels: its own or its working copy when the
	// copy goes to another texture, else decoded into scratch.
	const uint8 *rgba;
	// Copying a target onto itself goes to the last branch. The source is then a separate copy, so
	// rows already written cannot be read back as source.
	if (dest != &source && source.UsesWorkingCopy())
		rgba = WorkingPixels(source);
	else if (dest != &source && source.Format() == IMAGE_FORMAT_RGBA8888)
		rgba = std::as_const(source).Pixels().data();
	else
	{
		m_TargetScratch.resize(static_cast<size_t>(source.Width()) * source.Height() * 4);
		if (!DecodeTexture(source, m_TargetScratch.data()))
			return;
		rgba = m_TargetScratch.data();
	}
	const ImageFormat destFormat = dest->Format();
	int dstBytes = ImageFormat_BytesPerPixel(destFormat);
	if (dstBytes <= 0 || ImageFormat_IsCompressed(destFormat))
		return;
	// Into the destination's working copy (each pixel rounded to what its
	// format keeps), its RGBA8888 pixels as they are, or each pixel encoded.
	const FormatRounding *rounding = nullptr;
	uint8 *pixels;
	if (dest->UsesWorkingCopy())
	{
		rounding = RoundingOf(destFormat);
		// Fetched through WorkingPixels so that the destination's present contents are decoded
		// first if need be. What lies outside the rectangle then survives the copy.
		pixels = WorkingPixels(*dest);
		dest->WorkingWritten();
		dstBytes = 4;
	}
	else
	{
		pixels = dest->Pixels().data();
	}
	const bool plain = rounding || destFormat == IMAGE_FORMAT_RGBA8888;
	// The source column under each destination column, found once for all
	// rows (kept from copy to copy: a frame's copies allocate nothing).
	if (src.width != dst.width)
	{
		// Going from 640 columns to 320, destination column 5 reads source column 10. The product
		// is taken in 64 bits, and the division drops the fraction.
		m_CopyColumns.resize(static_cast<size_t>(dst.width));
		for (int x = 0; x < dst.width; ++x)
			m_CopyColumns[static_cast<size_t>(x)] = src.x + static_cast<int>(static_cast<int64>(x) * src.width / dst.width);
	}
	const int *columns = m_CopyColumns.data();
	// Each destination pixel inside the texture takes the source pixel
	// under it (nearest); source pixels outside the target are skipped.
	// Each row of the rectangle writes its own destination row, so the rows
	// spread over the render threads.
	const int bands = (dst.height + CRasterizer::BAND_ROWS - 1) / CRasterizer::BAND_ROWS;
	m_Raster.RunBands(bands, [&](int band) {
		const int y1 = std::min(dst.height, (band + 1) * CRasterizer::BAND_ROWS);
		for (int y = band * CRasterizer::BAND_ROWS; y < y1; ++y)
		{
			const int dy = dst.y + y;
			if (dy < 0 || dy >= dest->Height())
				continue;
			const int sy = src.y + static_cast<int>(static_cast<int64>(y) * src.height / dst.height);
			if (sy < 0 || sy >= source.Height())
				continue;
			if (src.width == dst.width && (!rounding || rounding->m_bExact) && plain)
			{
				// Column for column: the pixels inside both as one run.
				const int first = std::max({0, -dst.x, -src.x});
				const int last = std::min({dst.width, dest->Width() - dst.x, source.Width() - src.x});
				if (first < last)
					memcpy(pixels + (static_cast<size_t>(dy) * dest->Width() + dst.x + first) * dstBytes,
						rgba + (static_cast<size_t>(sy) * source.Width() + src.x + first) * 4,
						static_cast<size_t>(last - first) * 4);
				continue;
			}
			const int sourceWidth = source.Width(), destWidth = dest->Width();
			if (src.width != dst.width && (!rounding || rounding->m_bExact) && plain)
			{
				// Scaled: each pixel inside both copied as it is, a word at
				// a time.
				const int first = std::max(0, -dst.x), last = std::min(dst.width, destWidth - dst.x);
				const uint8 *from = rgba + static_cast<size_t>(sy) * sourceWidth * 4;
				uint8 *to = pixels + static_cast<size_t>(dy) * destWidth * 4;
				for (int x = first; x < last; ++x)
				{
					const int sx = columns[x];
					if (sx >= 0 && sx < sourceWidth)
						memcpy(to + static_cast<size_t>(dst.x + x) * 4, from + static_cast<size_t>(sx) * 4, 4);
				}
				continue;
			}
			for (int x = 0; x < dst.width; ++x)
			{
				const int dx = dst.x + x;
				const int sx = src.width == dst.width ? src.x + x : columns[x];
				if (dx < 0 || dx >= destWidth || sx < 0 || sx >= sourceWidth)
					continue;
				const uint8 *from = rgba + (static_cast<size_t>(sy) * source.Width() + sx) * 4;
				uint8 *to = pixels + (static_cast<size_t>(dy) * dest->Width() + dx) * dstBytes;
				if (!plain)
				{
					// Only formats that are neither RGBA8888 nor kept in a working copy get here,
					// and they take their own number of bytes per pixel.
					EncodeTargetPixel(from, destFormat, to);
					continue;
				}
				memcpy(to, from, 4);
				if (rounding && !rounding->m_bExact)
					RoundPixels(*rounding, to, 1);
			}
		}
	});
}

void CHostMaterialSystem::SetFrameBufferCopyTexture(ITexture *texture, int index)
{
	if (index < 0 || index > 1)
	{
		Warning("SetFrameBufferCopyTexture: index %d refused\n", index);
		return;
	}
	m_pFrameBufferCopy[index] = texture;
}

ITexture *CHostMaterialSystem::GetFrameBufferCopyTexture(int index)
{
	return index >= 0 && index <= 1 ? m_pFrameBufferCopy[index] : nullptr;
}

// ---------------------------------------------------------------------------
// Occlusion queries.

OcclusionQueryObjectHandle_t CHostMaterialSystem::CreateOcclusionQueryObject()
{
	// Slots of destroyed queries are used again before the list grows, so a handle kept after its
	// query was destroyed may come to mean another one.
	for (size_t i = 0; i < m_Queries.size(); ++i)
	{
		if (!m_Queries[i].m_bLive)
		{
			m_Queries[i] = OcclusionQuery{};
			m_Queries[i].m_bLive = true;
			return static_cast<OcclusionQueryObjectHandle_t>(i);
		}
	}
	// The invalid handle is the first number that must not be given out, so the list stops growing
	// there.
	if (m_Queries.size() >= OCCLUSION_QUERY_INVALID)
		return OCCLUSION_QUERY_INVALID;
	m_Queries.emplace_back();
	m_Queries.back().m_bLive = true;
	return static_cast<OcclusionQueryObjectHandle_t>(m_Queries.size() - 1);
}

void CHostMaterialSystem::DestroyOcclusionQueryObject(OcclusionQueryObjectHandle_t query)
{
	if (query >= m_Queries.size() || !m_Queries[query].m_bLive)
		return;
	// Draws that follow would otherwise go on counting into a slot that is free or belongs to a
	// new query.
	if (m_nActiveQuery == query)
		m_nActiveQuery = -1;
	m_Queries[query] = OcclusionQuery{};
}

void CHostMaterialSystem::BeginOcclusionQueryDrawing(OcclusionQueryObjectHandle_t query)
{
	if (query >= m_Queries.size() || !m_Queries[query].m_bLive)
	{
		Warning("BeginOcclusionQueryDrawing: no query %d\n", query);
		return;
	}
	// Only the running count is reset. A result from an earlier round stays readable until this
	// round ends. If another query was being drawn, its counting stops here and ending it will be
	// refused.
	m_Queries[query].m_nCounting = 0;
	m_nActiveQuery = query;
}

void CHostMaterialSystem::EndOcclusionQueryDrawing(OcclusionQueryObjectHandle_t query)
{
	if (query >= m_Queries.size() || !m_Queries[query].m_bLive || m_nActiveQuery != query)
	{
		Warning("EndOcclusionQueryDrawing: query %d is not being drawn\n", query);
		return;
	}
	OcclusionQuery &q = m_Queries[query];
	q.m_nResult = q.m_nCounting;
	q.m_nEndFrame = m_nFrame;
	q.m_bEnded = true;
	m_nActiveQuery = -1;
}

int CHostMaterialSystem::OcclusionQuery_GetNumPixelsRendered(OcclusionQueryObjectHandle_t query)
{
	if (query >= m_Queries.size() || !m_Queries[query].m_bLive)
		return -1;
	const OcclusionQuery &q = m_Queries[query];
	// Nothing drawn into the query yet counted no pixel: a caller that left
	// its proxy out (it lay behind the view) reads 0, not a result that
	// never comes.
	if (!q.m_bEnded)
		return m_nActiveQuery == static_cast<int>(query) ? -1 : 0;
	// A result is held back until the frame after the one that ended the query, so -1 means "not
	// yet" here, as it does while a first round is still being drawn. Callers have to ask again
	// later.
	if (q.m_nEndFrame == m_nFrame)
		return -1;
	return q.m_nResult > INT32_MAX ? INT32_MAX : static_cast<int>(q.m_nResult);
}

// ---------------------------------------------------------------------------
// In-world panels.

void CHostMaterialSystem::DrawPanelQuad(const uint8 *rgba, int wide, int tall, const float *panelToWorld,
	float worldWide, float worldTall)
{
	if (!rgba || wide <= 0 || tall <= 0 || !panelToWorld)
		return;
	static const char *const kTexture = "_rt_VGuiScreen";
	static const char *const kMaterial = "__vgui_screen_panel";
	CHostTexture *texture = FindOwnTexture(kTexture);
	// The texture has to exist before the material below is created, because the "$basetexture"
	// text is looked up at that moment. Without it the variable would stay a plain string and the
	// panel would have no picture.
	if (!texture)
		texture = OwnTexture(CreateProceduralTexture(kTexture, "VGUI textures", wide, tall, IMAGE_FORMAT_RGBA8888, 0));
	if (!texture)
		return;
	// One texture serves all panels, so it follows the size of the one being drawn. Its pixels are
	// replaced on each call, and the draw has to happen before the next panel comes.
	if (texture->Width() != wide || texture->Height() != tall)
		texture->Resize(wide, tall);
	std::vector<uint8> &pixels = texture->Pixels();
	pixels.assign(rgba, rgba + static_cast<size_t>(wide) * static_cast<size_t>(tall) * 4);
	// Made on the first panel and found by name after that. Culling is off, so the panel can be
	// seen from both sides.
	IMaterial *material = FindOwnMaterial(kMaterial);
	if (!material)
	{
		KeyValues *keys = new KeyValues("Unlit");
		keys->WriteString("$basetexture", kTexture);
		keys->WriteInt("$translucent", 1);
		keys->WriteInt("$nocull", 1);
		keys->WriteInt("$vertexcolor", 1);
		keys->WriteInt("$vertexalpha", 1);
		material = CreateMaterial(kMaterial, keys);
		keys->Destroy();
	}
	if (!material)
		return;

	MatrixMode(MATERIAL_MODEL);
	PushMatrix();
	LoadMatrix(panelToWorld);
	Bind(material);
	IMesh *mesh = GetDynamicMesh(true, nullptr, nullptr, material);
	if (mesh)
	{
		// The quad's corners go in as two triangles: the generated indices
		// are a triangle list, so the mesh draws triangles (read as quad
		// corners they would lose the second half of the panel).
		mesh->SetPrimitiveType(MATERIAL_TRIANGLES);
		MeshDesc_t desc;
		mesh->LockMesh(4, 6, desc);
		// The panel starts at its top left corner, with x to the right and y running down into
		// negative values. The last two numbers are the texture coordinates, 0, 0 at that same
		// corner.
		const float corners[4][4] = {{0.0f, 0.0f, 0.0f, 0.0f}, {worldWide, 0.0f, 1.0f, 0.0f},
			{worldWide, -worldTall, 1.0f, 1.0f}, {0.0f, -worldTall, 0.0f, 1.0f}};
		for (int i = 0; i < 4; ++i)
		{
			float *position = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pPosition) +
														i * desc.m_VertexSize_Position);
			position[0] = corners[i][0];
			position[1] = corners[i][1];
			position[2] = 0.0f;
			float *uv = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pTexCoord[0]) +
												  i * desc.m_VertexSize_TexCoord[0]);
			uv[0] = corners[i][2];
			uv[1] = corners[i][3];
			uint8 *colour = desc.m_pColor + i * desc.m_VertexSize_Color;
			colour[0] = colour[1] = colour[2] = colour[3] = 255;
		}
		// Four corners give the six indices 0, 1, 2, 0, 2, 3, exactly the room locked above.
		mesh->GenerateIndices(MATERIAL_QUADS, 4, desc);
		mesh->UnlockMesh(4, 6, desc);
		mesh->Draw();
	}
	// Set again so that the pop meets the stack pushed above, whatever mode a proxy or shader
	// chose in between. The caller's own matrix mode is not brought back: it is the model mode
	// after this call.
	MatrixMode(MATERIAL_MODEL);
	PopMatrix();
}
