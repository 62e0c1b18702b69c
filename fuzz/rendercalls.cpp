// Render calls through the host's material system: the input is a program
// of calls (targets, viewports, clears, matrices, clip planes, fog, depth
// range, meshes of every kind with any vertices and indices, screen-space
// rectangles, copies, occlusion queries). Whatever the program, nothing
// crashes or overruns, and running it twice (one thread, then three) gives
// the same pixels and the same journal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/icvar.h"
#include "host/core/journal.h"
#include "host/render/materialsystem.h"
#include "spewcapture.h"
#include "tier0/dbg.h"
#include "tier1/convar.h"
#include "vstdlib/cvar.h"

namespace
{
// Every read goes through Byte(), which returns 0 once the input is used up without moving on. A
// call cut off by the end of the input therefore still gets all its operands, as zeros.
class Reader
{
public:
	Reader(const uint8_t *data, size_t size) : m_pData(data), m_nSize(size) {}
	bool More() const { return m_nPos < m_nSize; }
	int Byte() { return m_nPos < m_nSize ? m_pData[m_nPos++] : 0; }
	// The cast to 16 bits restores the sign, so the bytes FF FF give -1, and negative positions
	// and sizes reach the calls.
	int Int16() { return static_cast<int16_t>(Byte() | (Byte() << 8)); }
	// Mostly small numbers; sometimes the raw bits of a float (infinities
	// and NaNs among them).
	float Float()
	{
		// Bytes 0 to 239 map to steps of 1/60: 0 gives -2, 120 gives 0 and 239 about 1.98. The
		// other 16 values take four more bytes as raw bits.
		const int b = Byte();
		if (b < 240)
			return (static_cast<float>(b) - 120.0f) / 60.0f;
		uint32_t bits = static_cast<uint32_t>(Byte()) | (static_cast<uint32_t>(Byte()) << 8) |
			(static_cast<uint32_t>(Byte()) << 16) | (static_cast<uint32_t>(Byte()) << 24);
		float value;
		memcpy(&value, &bits, sizeof(value));
		return value;
	}

private:
	const uint8_t *m_pData;
	size_t m_nSize;
	size_t m_nPos = 0;
};

// Holds copies, so it outlives the material system and the journal of its run and two runs can be
// compared.
struct Result
{
	std::vector<uint8> m_Pixels;
	std::vector<std::string> m_Journal;
};

// A name that isn't registered aborts: otherwise both runs could silently use the same thread
// count and the comparison would prove nothing.
void SetSetting(const char *name, const char *value)
{
	if (ConVar *var = GetCVarIF()->FindVar(name))
		var->SetStringValue(value);
	else
		abort();
}

Result RunRenderCalls(const uint8_t *data, size_t size, const char *threads)
{
	SetSetting("host_render_threads", threads);
	// Declared before the material system, which is given its address, so that it is destroyed
	// after it.
	CHostJournal journal;
	CHostMaterialSystem materials(32, 32);
	materials.SetJournal(&journal);
	const char *const shaders[] = {"Unlit", "Modulate", "Wireframe", "Refract", "LibraryShader"};
	std::vector<IMaterial *> list;
	for (int i = 0; i < 5; ++i)
	{
		const std::string text = std::string("\"") + shaders[i] + "\" { \"$color\" \"[1 0.5 0.25]\" }";
		list.push_back(materials.MaterialFromText(("m" + std::to_string(i)).c_str(), "", text.c_str(), "fuzz"));
	}
	// Entry 0 is null. SetRenderTarget and the push may pick it, while the copy in case 14 indexes
	// from 1 and never does.
	ITexture *targets[] = {nullptr,
		materials.CreateNamedRenderTargetTexture("_rt_F0", 8, 8, 0, IMAGE_FORMAT_RGBA8888, 1, 0, 0),
		materials.CreateNamedRenderTargetTexture("_rt_F1", 8, 4, 0, IMAGE_FORMAT_RGB565, 1, 0, 0),
		materials.CreateNamedRenderTargetTexture("_rt_F2", 4, 4, 0, IMAGE_FORMAT_RGBA16161616F, 2, 0, 0),
		materials.FindTexture("_rt_PowerOfTwoFB", "RenderTargets", false)};
	// Material 0 samples "_rt_F1", which the program can also draw into, so a draw may read what
	// earlier calls wrote, or its own current target.
	list[0]->FindVar("$basetexture", nullptr, false)->SetTextureValue(targets[2]);
	OcclusionQueryObjectHandle_t query = materials.CreateOcclusionQueryObject();
	Reader in(data, size);
	int budget = 64;
	while (in.More() && budget-- > 0)
	{
		// Cases 10 and 11 share the mesh code, which makes meshes twice as likely as most calls;
		// 17 falls to the default.
		switch (in.Byte() % 18)
		{
		case 0: materials.SetRenderTarget(targets[in.Byte() % 5]); break;
		case 1: materials.Viewport(in.Int16(), in.Int16(), in.Int16(), in.Int16()); break;
		case 2: materials.PushRenderTargetAndViewport(targets[in.Byte() % 5], in.Int16(), in.Int16(), in.Int16(), in.Int16()); break;
		// Nothing pairs pops with pushes: a program may pop an empty stack or end with entries
		// still pushed.
		case 3: materials.PopRenderTargetAndViewport(); break;
		case 4:
			materials.ClearColor4ub(in.Byte(), in.Byte(), in.Byte(), in.Byte());
			materials.ClearBuffers(in.Byte() & 1, in.Byte() & 1);
			break;
		case 5:
		{
			float m[16];
			for (float &value : m)
				value = in.Float();
			materials.MatrixMode(MaterialMatrixMode_t(in.Byte() % 4));
			materials.LoadMatrix(m);
			break;
		}
		case 6: in.Byte() & 1 ? materials.PushMatrix() : materials.PopMatrix(); break;
		case 7:
		{
			// The plane is read even when the next byte chooses a pop, so both choices use up the
			// same operands.
			const float plane[4] = {in.Float(), in.Float(), in.Float(), in.Float()};
			in.Byte() & 1 ? materials.PushCustomClipPlane(plane) : materials.PopCustomClipPlane();
			break;
		}
		case 8:
			materials.FogMode(in.Byte() & 1);
			materials.FogColor3ub(in.Byte(), in.Byte(), in.Byte());
			materials.FogStart(in.Float());
			materials.FogEnd(in.Float());
			break;
		case 9: materials.DepthRange(in.Float(), in.Float()); break;
		case 10:
		case 11:
		{
			IMaterial *material = list[in.Byte() % 5];
			// Sets or clears one of bits 0 to 28. The change stays for later draws of this run,
			// but the next run builds new materials.
			static_cast<CHostMaterial *>(material)->SetMaterialVarFlag(MaterialVarFlags_t(1 << (in.Byte() % 29)),
				in.Byte() & 1);
			IMesh *mesh = materials.GetDynamicMesh(true, nullptr, nullptr, material);
			const int kind = in.Byte() % 9;
			const int vertices = in.Byte() % 12;
			const int indices = in.Byte() % 24;
			mesh->SetPrimitiveType(kind);
			MeshDesc_t desc;
			mesh->LockMesh(vertices, indices, desc);
			for (int v = 0; v < vertices; ++v)
			{
				float *position = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pPosition) +
					v * desc.m_VertexSize_Position);
				for (int k = 0; k < 3; ++k)
					position[k] = in.Float();
				uint8 *color = desc.m_pColor + v * desc.m_VertexSize_Color;
				for (int k = 0; k < 4; ++k)
					color[k] = static_cast<uint8>(in.Byte());
				float *texCoord = reinterpret_cast<float *>(reinterpret_cast<uint8 *>(desc.m_pTexCoord[0]) +
					v * desc.m_VertexSize_TexCoord[0]);
				texCoord[0] = in.Float();
				texCoord[1] = in.Float();
			}
			// Hand-written indices run from 0 to 15 whatever the vertex count, which is at most
			// 11, so they can point past the vertices.
			if (in.Byte() & 1)
				mesh->GenerateIndices(in.Byte() % 8, vertices, desc);
			else
				for (int i = 0; i < indices; ++i)
					desc.m_pIndices[i] = static_cast<uint16>(in.Byte() % 16);
			// These counts, up to 13 and 25, are drawn apart from the locked ones, up to 11 and
			// 23, so a mesh may claim more or less than it locked.
			mesh->UnlockMesh(in.Byte() % 14, in.Byte() % 26, desc);
			mesh->Draw(in.Byte() % 4 - 1, in.Byte() % 8);
			break;
		}
		case 12:
			materials.DrawScreenSpaceRectangle(list[in.Byte() % 5], in.Int16(), in.Int16(), in.Int16(), in.Int16(),
				in.Float(), in.Float(), in.Float(), in.Float(), in.Int16(), in.Int16());
			break;
		case 13: materials.DrawFullScreenQuad(list[in.Byte() % 5]); break;
		case 14:
		{
			const Rect_t src = {in.Int16(), in.Int16(), in.Int16(), in.Int16()};
			const Rect_t dst = {in.Int16(), in.Int16(), in.Int16(), in.Int16()};
			// One byte decides three things: 26 picks targets[3] (26 % 4 is 2) and, with bits 8
			// and 16 set, passes both rectangles.
			const int which = in.Byte();
			materials.CopyRenderTargetToTextureEx(targets[1 + which % 4], which & 8 ? &src : nullptr,
				which & 16 ? &dst : nullptr);
			break;
		}
		case 15: materials.BeginOcclusionQueryDrawing(query); break;
		case 16: materials.EndOcclusionQueryDrawing(query); break;
		default:
			(void)materials.OcclusionQuery_GetNumPixelsRendered(query);
			materials.NextFrame();
			break;
		}
	}
	Result result;
	result.m_Pixels = materials.BackBuffer().Pixels();
	for (ITexture *target : targets)
	{
		// Entries without a host texture add no pixels.
		if (CHostTexture *own = materials.OwnTexture(target))
			result.m_Pixels.insert(result.m_Pixels.end(), own->Pixels().begin(), own->Pixels().end());
	}
	for (const CHostJournal::Entry &entry : journal.Entries())
	{
		std::string line = entry.m_Kind;
		for (const auto &field : entry.m_Fields)
			line += " " + field.first + "=" + field.second;
		result.m_Journal.push_back(line);
	}
	return result;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	if (size > 4096)
		return 0;
	SpewOutputFunc(QuietSpew);
	// The static initializer registers the settings on the first input only, ahead of the
	// SetSetting calls that look them up.
	static bool registered = (CHostMaterialSystemHardwareConfig::RegisterSettings(true), true);
	(void)registered;
	SetSetting("host_journal_render", "1");
	// Each run builds its own system from the same bytes, leaving the thread count as the one
	// intended difference.
	const Result one = RunRenderCalls(data, size, "1");
	const Result three = RunRenderCalls(data, size, "3");
	if (one.m_Pixels != three.m_Pixels || one.m_Journal != three.m_Journal)
		abort();
	return 0;
}
