// The game's prediction and input objects: the library's one prediction
// ("VClientPrediction001") and input are the game's classes.
#include "client/game/zyrprediction.h"

#include <gtest/gtest.h>

#include "client/game/zyrinput.h"
#include "tier1/interface.h"

namespace
{
TEST(ClientZYRPrediction, TheLibrarysPredictionAndInputAreTheGames)
{
	CZYRPrediction *game = dynamic_cast<CZYRPrediction *>(prediction);
	ASSERT_NE(game, nullptr);
	EXPECT_STREQ(game->GetSystemName(), "CZYRPrediction");
	EXPECT_EQ(CreateInterface(VCLIENT_PREDICTION_INTERFACE_VERSION, nullptr), static_cast<IPrediction *>(game));
	EXPECT_NE(dynamic_cast<CZYRInput *>(input), nullptr);
}
} // namespace
