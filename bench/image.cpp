// The image library beside the usual yardsticks, on one synthetic 1024 x 1024
// RGBA picture (gradients, edges and noise): DXT1 and DXT5 encoding beside
// libsquish (cluster fit, its default) and stb_dxt (high quality), decoding
// beside libsquish, box and Lanczos mip chains beside stb_image_resize (which
// has no Lanczos filter: Catmull-Rom stands in), and a TGA load beside
// stb_image. Each encoder's mean error per channel after a round trip is
// reported as the counter "error" (DXT1 codes an opaque copy of the picture:
// libsquish would make its low alphas transparent); the TGA loads must give
// the same pixels.
//
// libsquish runs its blocks over OpenMP threads, whose time the "CPU"
// column leaves out: the encode and decode figures are wall-clock times, and
// one thread is compared with one by running with OMP_NUM_THREADS=1.
#include <benchmark/benchmark.h>

#include <squish.h>
#include <stb/stb_dxt.h>
#include <stb/stb_image.h>
#include <stb/stb_image_resize.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "tier1/dxtencode.h"
#include "tier1/imageformat.h"
#include "tier1/imageresample.h"
#include "tier1/tgareader.h"
#include "tier1/tgawriter.h"
#include "tier1/utlbytebuffer.h"

namespace
{
// Two rules rest on this size. It is a multiple of 4, so whole DXT blocks cover the picture with
// none cut off, and a power of two, so halving it gives mip sizes 512, 256 and so on down to 1
// without rounding.
constexpr int kSize = 1024;

// Built on the first call and kept for the whole run, so the reference stays valid and every
// benchmark sees the same bytes. Pixels are tightly packed RGBA, top row first in memory.
const std::vector<uint8> &Picture()
{
	static const std::vector<uint8> pixels = [] {
		std::vector<uint8> v(static_cast<size_t>(kSize) * kSize * 4);
		uint32 noise = 0x2468ACE1;
		for (int y = 0; y < kSize; ++y)
		{
			for (int x = 0; x < kSize; ++x)
			{
				// A linear congruential step that wraps modulo 2^32. It runs once per pixel in row
				// order, so a change to the loop order changes the picture. The low bits of such a
				// generator repeat quickly, hence the noise below is taken from bits 28 to 30.
				noise = noise * 1664525u + 1013904223u;
				uint8 *p = &v[(static_cast<size_t>(y) * kSize + x) * 4];
				// Cells of 64 by 96 pixels alternate: (0, 0) is false, (64, 0) is true, (64, 96)
				// is false again. Both sides are multiples of 4, so each 4 x 4 block lies inside
				// one cell.
				const bool edge = ((x / 64) + (y / 96)) & 1;
				p[0] = static_cast<uint8>((x / 4) ^ (edge ? 0x40 : 0));
				p[1] = static_cast<uint8>(y / 4 + ((noise >> 28) & 7));
				p[2] = static_cast<uint8>(edge ? 200 - x / 8 : (x + y) / 8);
				// The product just fits a byte at this picture size: 1023 * 1023 >> 12 is 255.
				p[3] = static_cast<uint8>(edge ? 255 : (x * y) >> 12);
			}
		}
		return v;
	}();
	return pixels;
}

// The picture with alpha 255, for DXT1.
const std::vector<uint8> &OpaquePicture()
{
	static const std::vector<uint8> pixels = [] {
		std::vector<uint8> v = Picture();
		for (size_t i = 3; i < v.size(); i += 4)
			v[i] = 255;
		return v;
	}();
	return pixels;
}

// Picks the picture for a format. The encoders and MeanError both go through here, so the error is
// measured against the very pixels that were encoded.
const std::vector<uint8> &Source(bool dxt5)
{
	return dxt5 ? Picture() : OpaquePicture();
}

// Mean absolute difference per channel, in steps of 0 to 255. rgba must have RGBA order and the
// full picture size. Without alpha the divisor drops to three channels: a pixel off by 3, 0 and 3
// adds 6 to the total and averages 2.
double MeanError(const std::vector<uint8> &rgba, bool withAlpha)
{
	const std::vector<uint8> &source = Source(withAlpha);
	long long total = 0;
	const int channels = withAlpha ? 4 : 3;
	for (size_t i = 0; i < source.size(); i += 4)
		for (int c = 0; c < channels; ++c)
			total += std::abs(rgba[i + c] - source[i + c]);
	return static_cast<double>(total) / (static_cast<double>(kSize) * kSize * channels);
}

// The encoder's own decoder (repeated top bits), for the error counter.
std::vector<uint8> DecodeOurs(const std::vector<uint8> &blocks, uint32 encodeType)
{
	DxtSurfaceDesc compressed = {};
	compressed.dwWidth = compressed.dwHeight = kSize;
	// The descriptor takes a non-const pointer, though the blocks are only the input here.
	compressed.lpSurface = const_cast<uint8 *>(blocks.data());
	// The block format travels in the bit count field, as one of the DXT_ENCODE values.
	compressed.ddpfPixelFormat.dwRGBBitCount = encodeType;
	DxtSurfaceDesc out = {};
	std::vector<uint8> bgra(Picture().size()), rgba(Picture().size());
	DxtDecodeSurface(compressed, out, bgra.data());
	// The decoded pixels are in BGRA order; without this swap MeanError would compare red with
	// blue.
	ConvertImageFormat(bgra.data(), IMAGE_FORMAT_BGRA8888, rgba.data(), IMAGE_FORMAT_RGBA8888, kSize, kSize);
	return rgba;
}

// Each iteration overwrites the same blocks, so after the loop they hold the last result, which is
// decoded for the error counter outside the timing.
void Encode_Ours(benchmark::State &state, ImageFormat format)
{
	std::vector<uint8> blocks(static_cast<size_t>(ImageMemoryRequired(kSize, kSize, 1, format, false)));
	for (auto _ : state)
	{
		ConvertImageFormat(Source(format == IMAGE_FORMAT_DXT5).data(), IMAGE_FORMAT_RGBA8888, blocks.data(), format,
			kSize, kSize);
		// Makes the result count as used, so the compiler cannot drop the work that produced it.
		benchmark::DoNotOptimize(blocks.data());
	}
	const bool dxt5 = format == IMAGE_FORMAT_DXT5;
	state.counters["error"] = MeanError(DecodeOurs(blocks, dxt5 ? DXT_ENCODE_DXT5 : DXT_ENCODE_DXT1), dxt5);
}

// flags names the format alone. The cluster fit is added only for the compression call, since
// neither the storage size nor decoding depends on it.
void Encode_Squish(benchmark::State &state, int flags)
{
	std::vector<uint8> blocks(static_cast<size_t>(squish::GetStorageRequirements(kSize, kSize, flags)));
	for (auto _ : state)
	{
		squish::CompressImage(Source((flags & squish::kDxt5) != 0).data(), kSize, kSize, blocks.data(),
			flags | squish::kColourClusterFit);
		benchmark::DoNotOptimize(blocks.data());
	}
	std::vector<uint8> rgba(Picture().size());
	squish::DecompressImage(rgba.data(), kSize, kSize, blocks.data(), flags);
	state.counters["error"] = MeanError(rgba, (flags & squish::kDxt5) != 0);
}

// stb_dxt encodes one block at a time, so this walks the picture itself, and gathering the pixels
// is part of the measured time.
void Encode_Stb(benchmark::State &state, bool dxt5)
{
	// 256 x 256 blocks of 8 bytes make 524288 bytes for DXT1; at 16 bytes each, DXT5 takes
	// 1048576.
	std::vector<uint8> blocks(static_cast<size_t>(kSize / 4) * (kSize / 4) * (dxt5 ? 16 : 8));
	for (auto _ : state)
	{
		uint8 *out = blocks.data();
		uint8 block[64];
		for (int by = 0; by < kSize; by += 4)
		{
			for (int bx = 0; bx < kSize; bx += 4)
			{
				// Copies four rows of four pixels into one packed 64-byte block. For by = 4, bx =
				// 8 and row = 1 the source offset is (5 * 1024 + 8) * 4 = 20512.
				for (int row = 0; row < 4; ++row)
					memcpy(block + row * 16, &Source(dxt5)[(static_cast<size_t>(by + row) * kSize + bx) * 4], 16);
				stb_compress_dxt_block(out, block, dxt5 ? 1 : 0, STB_DXT_HIGHQUAL);
				// Must match the size the call above writes for its alpha argument. Blocks follow
				// each other left to right, then down, which is the order the decoder below
				// expects.
				out += dxt5 ? 16 : 8;
			}
		}
		benchmark::DoNotOptimize(blocks.data());
	}
	std::vector<uint8> rgba(Picture().size());
	squish::DecompressImage(rgba.data(), kSize, kSize, blocks.data(), dxt5 ? squish::kDxt5 : squish::kDxt1);
	state.counters["error"] = MeanError(rgba, dxt5);
}

// The blocks are encoded once before the loop, so only decoding is timed.
void Decode_Ours(benchmark::State &state, ImageFormat format)
{
	std::vector<uint8> blocks(static_cast<size_t>(ImageMemoryRequired(kSize, kSize, 1, format, false)));
	ConvertImageFormat(Picture().data(), IMAGE_FORMAT_RGBA8888, blocks.data(), format, kSize, kSize);
	std::vector<uint8> rgba(Picture().size());
	for (auto _ : state)
	{
		ConvertImageFormat(blocks.data(), format, rgba.data(), IMAGE_FORMAT_RGBA8888, kSize, kSize);
		benchmark::DoNotOptimize(rgba.data());
	}
	// Counts decoded RGBA bytes, 4194304 per iteration, not compressed ones, so DXT1 and DXT5
	// rates can be compared directly.
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rgba.size()));
}

void Decode_Squish(benchmark::State &state, int flags)
{
	std::vector<uint8> blocks(static_cast<size_t>(squish::GetStorageRequirements(kSize, kSize, flags)));
	// Range fit is quicker than cluster fit, and this setup falls outside the timed loop.
	squish::CompressImage(Picture().data(), kSize, kSize, blocks.data(), flags | squish::kColourRangeFit);
	std::vector<uint8> rgba(Picture().size());
	for (auto _ : state)
	{
		squish::DecompressImage(rgba.data(), kSize, kSize, blocks.data(), flags);
		benchmark::DoNotOptimize(rgba.data());
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(rgba.size()));
}

// BENCHMARK registers functions that take only the state, so these wrappers fix the format for the
// shared bodies above.
void BM_Dxt1Encode_Ours(benchmark::State &state) { Encode_Ours(state, IMAGE_FORMAT_DXT1); }
void BM_Dxt1Encode_Squish(benchmark::State &state) { Encode_Squish(state, squish::kDxt1); }
void BM_Dxt1Encode_Stb(benchmark::State &state) { Encode_Stb(state, false); }
void BM_Dxt5Encode_Ours(benchmark::State &state) { Encode_Ours(state, IMAGE_FORMAT_DXT5); }
void BM_Dxt5Encode_Squish(benchmark::State &state) { Encode_Squish(state, squish::kDxt5); }
void BM_Dxt5Encode_Stb(benchmark::State &state) { Encode_Stb(state, true); }
void BM_Dxt1Decode_Ours(benchmark::State &state) { Decode_Ours(state, IMAGE_FORMAT_DXT1); }
void BM_Dxt1Decode_Squish(benchmark::State &state) { Decode_Squish(state, squish::kDxt1); }
void BM_Dxt5Decode_Ours(benchmark::State &state) { Decode_Ours(state, IMAGE_FORMAT_DXT5); }
void BM_Dxt5Decode_Squish(benchmark::State &state) { Decode_Squish(state, squish::kDxt5); }
BENCHMARK(BM_Dxt1Encode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt1Encode_Squish)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt1Encode_Stb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt5Encode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt5Encode_Squish)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt5Encode_Stb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt1Decode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt1Decode_Squish)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt5Decode_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dxt5Decode_Squish)->Unit(benchmark::kMillisecond)->UseRealTime();

// Mip chains: every level from the full-size picture, as both libraries do.
void BM_MipChainBox_Ours(benchmark::State &state)
{
	// Room for all levels at once: 1024 x 1024 down to 1 x 1 is 1398101 pixels, or 5592404 bytes.
	std::vector<uint8> chain(static_cast<size_t>(ImageMemoryRequired(kSize, kSize, 1, IMAGE_FORMAT_RGBA8888, true)));
	for (auto _ : state)
	{
		ImageBuildMipChain(Picture().data(), chain.data(), kSize, kSize, 1, IMAGE_FORMAT_RGBA8888, 2.2f, 2.2f, 0);
		benchmark::DoNotOptimize(chain.data());
	}
}

void BM_MipChainLanczos_Ours(benchmark::State &state)
{
	std::vector<uint8> level(Picture().size());
	for (auto _ : state)
	{
		// Ten levels, 512 down to 1; halving 1 gives 0 and ends the loop. Each level overwrites
		// the last in the same buffer, which is larger than the biggest level needs.
		for (int size = kSize / 2; size >= 1; size /= 2)
		{
			ImageResampleInfo info;
			info.m_pSrc = Picture().data();
			info.m_pDest = level.data();
			info.m_nSrcWidth = info.m_nSrcHeight = kSize;
			info.m_nDestWidth = info.m_nDestHeight = size;
			info.m_flSrcGamma = info.m_flDestGamma = 2.2f;
			info.m_nFlags = ResampleFlag_NiceFilter;
			ResampleRGBA8888(info);
		}
		benchmark::DoNotOptimize(level.data());
	}
}

// Zero strides mean packed rows. Channel 3 is named as alpha with no premultiplied flag, so stb
// weights colours by alpha while filtering. It filters through the sRGB curve, where the calls
// above pass a gamma of 2.2: close, but not identical.
void MipChain_Stb(benchmark::State &state, stbir_filter filter)
{
	std::vector<uint8> level(Picture().size());
	for (auto _ : state)
	{
		for (int size = kSize / 2; size >= 1; size /= 2)
			stbir_resize_uint8_generic(Picture().data(), kSize, kSize, 0, level.data(), size, size, 0, 4, 3, 0,
				STBIR_EDGE_WRAP, filter, STBIR_COLORSPACE_SRGB, nullptr);
		benchmark::DoNotOptimize(level.data());
	}
}
void BM_MipChainBox_Stb(benchmark::State &state) { MipChain_Stb(state, STBIR_FILTER_BOX); }
void BM_MipChainCatmullRom_Stb(benchmark::State &state) { MipChain_Stb(state, STBIR_FILTER_CATMULLROM); }
BENCHMARK(BM_MipChainBox_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainBox_Stb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainLanczos_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MipChainCatmullRom_Stb)->Unit(benchmark::kMillisecond);

// The picture as a TGA file in memory, written once and shared by both loaders, so no disk access
// is timed. Alpha is kept, as the loaded pixels are compared on all four channels.
const std::vector<uint8> &TgaFile()
{
	static const std::vector<uint8> file = [] {
		CUtlByteBuffer buffer;
		TgaWriter_WriteToBuffer(Picture().data(), buffer, kSize, kSize, IMAGE_FORMAT_RGBA8888, IMAGE_FORMAT_BGRA8888);
		const uint8 *base = static_cast<const uint8 *>(buffer.Base());
		// Copies out the bytes written so far, because the buffer is destroyed when the lambda
		// returns.
		return std::vector<uint8>(base, base + buffer.TellPut());
	}();
	return file;
}

void BM_TgaLoad_Ours(benchmark::State &state)
{
	CUtlMemory<uint8> rgba;
	int width = 0, height = 0;
	for (auto _ : state)
	{
		// A new buffer for each iteration starts reading at the first byte of the file again.
		CUtlByteBuffer buffer(TgaFile().data(), static_cast<int>(TgaFile().size()), CUtlByteBuffer::READ_ONLY);
		TgaReader_LoadRaw(buffer, rgba, &width, &height);
		benchmark::DoNotOptimize(rgba.Base());
	}
	// The width is tested first, so a load that leaves it at 0 is reported without touching the
	// pixels.
	if (width != kSize || memcmp(rgba.Base(), Picture().data(), Picture().size()) != 0)
		state.SkipWithError("the TGA reader gave other pixels");
}

void BM_TgaLoad_Stb(benchmark::State &state)
{
	int width = 0, height = 0, channels = 0;
	unsigned char *pixels = nullptr;
	for (auto _ : state)
	{
		// Each load allocates a new image, so the previous one is released first; on the first
		// pass the pointer is null, which is allowed. The last image survives the loop for the
		// comparison and is freed at the end.
		stbi_image_free(pixels);
		// The final 4 asks for RGBA output whatever the file holds, so the result has the layout
		// of the picture; channels receives the file's own count.
		pixels = stbi_load_from_memory(TgaFile().data(), static_cast<int>(TgaFile().size()), &width, &height, &channels, 4);
		benchmark::DoNotOptimize(pixels);
	}
	if (!pixels || memcmp(pixels, Picture().data(), Picture().size()) != 0)
		state.SkipWithError("stb_image gave other pixels");
	stbi_image_free(pixels);
}
BENCHMARK(BM_TgaLoad_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TgaLoad_Stb)->Unit(benchmark::kMillisecond);
} // namespace
