// The real client library answers the material system's proxy names, with a
// new proxy on every request.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "engine/imaterialproxy.h"
#include "host/core/enginehost.h"
#include "serverhost.h"
#include "tier1/interface.h"

// Both tests bring up the server library, initialise it and then load the client library, whose
// factory is asked for each proxy by its name plus IMATERIALPROXY_INTERFACE_SUFFIX. The caller
// owns what the factory hands back, so each proxy is released while the client library is still
// up; the client then shuts down before the server.
TEST(ClientLibraryProxies, EveryProxyNameAnswersANewProxyOnEachRequest)
{
	CEngineHost host;
	ASSERT_TRUE(host.LoadServerLibrary(GameLibraryPath("server.so").c_str()));
	ASSERT_TRUE(host.InitServerLibrary());
	ASSERT_TRUE(host.LoadClientLibrary(GameLibraryPath("client.so").c_str()));
	InterfaceFactory factory = host.GetClientLibraryFactory();
	ASSERT_NE(factory, nullptr);
	for (const char *name : {"Abs", "Add", "Clamp", "Divide", "Equals", "Exponential", "Frac", "GaussianNoise",
			 "LessOrEqual", "LinearRamp", "Multiply", "Sine", "Subtract", "UniformNoise", "Empty", "Dummy", "PlayerTO"})
	{
		// The checks below don't print the name, so the trace tells which proxy failed.
		SCOPED_TRACE(name);
		const std::string interfaceName = std::string(name) + IMATERIALPROXY_INTERFACE_SUFFIX;
		// Starts at 1 so that the check for 0 passes only if the factory writes the status.
		int32 status = 1;
		auto *first = static_cast<IMaterialProxy *>(factory(interfaceName.c_str(), &status));
		EXPECT_EQ(status, 0);
		// Asked for while the first is still held, so a freed address used again can't pass for a
		// shared proxy or hide one.
		auto *second = static_cast<IMaterialProxy *>(factory(interfaceName.c_str(), nullptr));
		ASSERT_NE(first, nullptr);
		ASSERT_NE(second, nullptr);
		EXPECT_NE(first, second);
		first->Release();
		second->Release();
	}
	host.ShutdownClientLibrary();
	host.ShutdownServerLibrary();
}

// The material system's 47 proxy names, asked of the loaded library through
// its CreateInterface: each answers with a proxy.
TEST(ClientLibraryProxies, AnswersTheProxyNamesItBuilds)
{
	const char *const names[] = {"Abs", "Add", "Clamp", "Divide", "Equals", "Exponential", "Frac", "GaussianNoise",
		"LessOrEqual", "LinearRamp", "Multiply", "Sine", "Subtract", "UniformNoise", "Empty", "Dummy", "Health",
		"PlayerProximity", "PlayerView", "PlayerSpeed", "PlayerPosition", "EntitySpeed", "EntityRandom", "lampbeam",
		"lamphalo", "Pupil", "ToggleTexture", "Camo", "TextureScroll", "CurrentTime", "TextureTransform",
		"MatrixRotate", "WaterLOD", "WorldDims", "PlayerLogo", "PlayerTO", "Shadow", "ShadowModel", "Alpha",
		"AnimatedTexture", "AnimatedEntityTexture", "AnimatedOffsetTexture", "BreakableSurface", "ConveyorScroll",
		"MaterialModify", "MaterialModifyAnimated", "ParticleSphereProxy"};
	// Catches a name dropped from or added to the list before any library is loaded.
	ASSERT_EQ(std::size(names), 47u);
	CEngineHost host;
	ASSERT_TRUE(host.LoadServerLibrary(GameLibraryPath("server.so").c_str()));
	ASSERT_TRUE(host.InitServerLibrary());
	ASSERT_TRUE(host.LoadClientLibrary(GameLibraryPath("client.so").c_str()));
	InterfaceFactory factory = host.GetClientLibraryFactory();
	ASSERT_NE(factory, nullptr);
	size_t answered = 0;
	for (const char *name : names)
	{
		const std::string interfaceName = std::string(name) + IMATERIALPROXY_INTERFACE_SUFFIX;
		auto *proxy = static_cast<IMaterialProxy *>(factory(interfaceName.c_str(), nullptr));
		// A null answer doesn't end the loop, so one run reports every name that fails; with one
		// unanswered, the final count is 46 against 47.
		EXPECT_NE(proxy, nullptr) << name;
		if (proxy)
		{
			++answered;
			proxy->Release();
		}
	}
	EXPECT_EQ(answered, std::size(names));
	host.ShutdownClientLibrary();
	host.ShutdownServerLibrary();
}
