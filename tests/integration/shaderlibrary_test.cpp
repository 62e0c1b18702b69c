// The material system's shader library, loaded beside the client library
// the way zyrhost runs it, and unloaded with the host.
#include <gtest/gtest.h>

#include <string>

#include "host/core/enginehost.h"
#include "host/render/materialsystem.h"
#include "host/render/shadersystem.h"
#include "serverhost.h"

TEST(ShaderLibraryHost, LoadsBesideTheClientLibraryAndDrawsItsMaterials)
{
	CEngineHost host;
	ASSERT_TRUE(host.LoadServerLibrary(GameLibraryPath("server.so").c_str()));
	ASSERT_TRUE(host.InitServerLibrary());
	ASSERT_TRUE(host.LoadClientLibrary(GameLibraryPath("client.so").c_str()));
	CHostShaderSystem &shaders = host.GetMaterialSystem().ShaderSystem();
	ASSERT_TRUE(shaders.IsLoaded());
	EXPECT_EQ(shaders.Shaders().size(), 14u);

	// A night-vision composite over the screen: the library's recorded and
	// dynamic halves run and the host's program draws.
	CHostMaterialSystem &materials = host.GetMaterialSystem();
	CHostMaterial *night = materials.MaterialFromText("dev/test_night", "Other textures",
		"\"zyr_nightvision_nv\" { \"$fbtexture\" \"_rt_FullFrameFB\" \"$nvtexture\" \"effects/zyr_nvgradient\" "
		"\"$sltexture\" \"effects/zyr_scanlines\" }",
		"test");
	ASSERT_NE(night, nullptr);
	CHostTexture *frame = materials.OwnTexture(materials.FindTexture("_rt_FullFrameFB", "RenderTargets", false));
	ASSERT_NE(frame, nullptr);
	for (uint8 &byte : frame->Pixels())
		byte = 200;
	materials.DrawFullScreenQuad(night);
	EXPECT_EQ(shaders.RecordCount(night), 1);
	bool found = false;
	EXPECT_NE(night->FindVar("$nvtexture", &found, false)->GetTextureValue(), nullptr);
	// A green picture: the gradient's colour at the frame's brightness.
	const std::vector<uint8> &screen = materials.BackBuffer().Pixels();
	EXPECT_GT(screen[1], screen[0]);
	EXPECT_GT(screen[1], screen[2]);

	host.ShutdownClientLibrary();
	host.ShutdownServerLibrary();
}

// zyrhost -shaderlib names the library; one that cannot be loaded stops the
// run before the client starts.
TEST(ShaderLibraryHost, ZyrhostStopsWhenTheNamedShaderLibraryCannotBeLoaded)
{
	int status = 0;
	const std::string output =
		RunZyrHost("-client -shaderlib /nonexistent/visionfx_shaders.so +map test_room -ticks 1", &status);
	EXPECT_NE(status, 0);
	EXPECT_NE(output.find("Could not load the shader library /nonexistent/visionfx_shaders.so"), std::string::npos)
		<< output;
	EXPECT_EQ(output.find("Client library started"), std::string::npos) << output;
	status = 1;
	RunZyrHost("-client -shaderlib " + GameLibraryPath("visionfx_shaders.so") + " +map test_room -ticks 1", &status);
	EXPECT_EQ(status, 0);
}
