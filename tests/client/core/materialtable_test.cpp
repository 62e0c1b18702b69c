// The "Materials" table helpers.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "client/core/engineinterfaces.h"
#include "client/core/materialtable.h"
#include "host/core/stringtables.h"

namespace
{
class CTables final : public INetworkStringTableContainer
{
public:
	INetworkStringTable *FindTable(const char *name) override
	{
		// Uses find and not operator[], so asking for a name that is absent gives null and leaves
		// no empty entry behind in the map.
		auto found = m_Tables.find(name);
		return found == m_Tables.end() ? nullptr : found->second.get();
	}
	std::map<std::string, std::unique_ptr<CNetworkStringTable>> m_Tables;
};

class MaterialTableTest : public testing::Test
{
protected:
	void SetUp() override
	{
		// The container is a process-wide global, so the old one is kept here and put back in
		// TearDown; otherwise it would dangle once this fixture is destroyed.
		m_pSaved = networkstringtable;
		networkstringtable = &m_Tables;
	}
	void TearDown() override { networkstringtable = m_pSaved; }

	CTables m_Tables;
	INetworkStringTableContainer *m_pSaved = nullptr;
};
} // namespace

TEST_F(MaterialTableTest, NamesAndIndicesGoBothWaysAndOffTheTableIsNoName)
{
	EXPECT_EQ(MaterialNameForIndex(0), nullptr); // no table yet
	EXPECT_EQ(MaterialIndexForName("sprites/glow"), 0);

	auto table = std::make_unique<CNetworkStringTable>("Materials", 1024);
	// The empty string takes index 0, so "sprites/glow" becomes 1 and "effects/fire" 2. That lets
	// 0 double as the answer for a name not found.
	table->AddString("");
	table->AddString("sprites/glow");
	table->AddString("effects/fire");
	m_Tables.m_Tables["Materials"] = std::move(table);

	EXPECT_EQ(MaterialIndexForName("effects/fire"), 2);
	EXPECT_EQ(MaterialIndexForName("effects/none"), 0);
	EXPECT_EQ(MaterialIndexForName(nullptr), 0);
	EXPECT_STREQ(MaterialNameForIndex(1), "sprites/glow");
	// Three strings were added, so 3 is the first index past the end.
	for (int index : {-1, 3, 1023, 65535, 1 << 30})
		EXPECT_EQ(MaterialNameForIndex(index), nullptr) << index;
}
