// The test card at 640 x 480 through each vision mode's post-processing with
// the shader library's shaders drawing pixels: mode 0's camera effect and the
// night, thermal and motion chains each give their own pinned picture, the
// same at 1 and 8 threads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/view/viewpostprocess.h"
#include "client/view/viewrender.h"
#include "engine/viewsetup.h"
#include "host/render/hostframe.h"
#include "postprocesshost.h"
#include "testpaths.h"
#include "tier1/checksum_md5.h"

#ifdef ZYR_SHADER_LIBRARY
namespace
{
std::string Md5(const std::vector<uint8> &bytes)
{
	MD5Context_t context;
	MD5_Init(&context);
	MD5_Update(&context, bytes.data(), static_cast<int>(bytes.size()));
	uint8 digest[MD5_DIGEST_LENGTH];
	MD5_Final(digest, &context);
	return MD5_ToHexText(digest, MD5_DIGEST_LENGTH);
}

// The back buffer's MD5 after the mode's post-processing over the test card.
std::string TestCardThrough(int mode, const char *threads)
{
	CPostProcessHost host(ZYR_SOURCE_DIR "/game");
	host.Set("host_render_threads", threads);
	EXPECT_TRUE(host.Materials().LoadShaderLibrary(ZYR_SHADER_LIBRARY));
	CHostFrame::DrawTestCard(host.Materials().BackBuffer());
	CViewSetupRecord view;
	view.width = 640;
	view.height = 480;
	CViewRender render;
	switch (mode)
	{
	case 2:
		render.DrawNightVision(view);
		break;
	case 3:
		render.DrawThermalVision(view);
		break;
	case 4:
		render.DrawMotionVision(view);
		break;
	default:
		render.DrawCameraEffect(view);
		break;
	}
	return Md5(host.Materials().BackBuffer().Pixels());
}
} // namespace

TEST(VisionTestCard, EachModeGivesItsPinnedPictureAtOneAndEightThreads)
{
	const struct
	{
		int mode;
		const char *md5;
	} cases[] = {
		{0, "4988daba222f8b4d7f4b9069dd006621"},
		{2, "d3842ed75b01a83e731e7da565612539"},
		{3, "e6189d1dad1a392bfaaab74d77ed40a4"},
		{4, "eda0303916f30f8b694923f2807383ab"},
	};
	for (const auto &c : cases)
	{
		const std::string one = TestCardThrough(c.mode, "1");
		EXPECT_EQ(one, c.md5) << "mode " << c.mode;
		EXPECT_EQ(TestCardThrough(c.mode, "8"), one) << "mode " << c.mode;
	}
}
#endif
