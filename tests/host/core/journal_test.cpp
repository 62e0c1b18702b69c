// The journal's entries: fields read back as they were set, and a journal
// fed for as long as a long match runs holds no more than its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "allocationcounter.h"
#include "engine/irecipientfilter.h"
#include "host/core/journal.h"

namespace
{
using FieldList = std::vector<std::pair<std::string, std::string>>;

FieldList ReadFields(const CHostJournal::Entry &entry)
{
	FieldList fields;
	for (const auto &field : entry.m_Fields)
		fields.push_back(field);
	return fields;
}
} // namespace

TEST(HostJournal, FieldsReadBackAsSetInOrder)
{
	// Values of every length class of the packed block, empty names and
	// values, a zero byte inside a value, and a name set twice.
	const FieldList cases = {
		{"type", "12"},
		{"empty", ""},
		{"", "nameless"},
		{"zero", std::string("a\0b", 3)},
		{"long", std::string(200, 'x')},
		{"longer", std::string(20000, 'y')},
		{"type", "second"},
	};
	CHostJournal journal;
	CHostJournal::Entry &entry = journal.Add("usermsg", {1, 2});
	for (const auto &[name, value] : cases)
		entry.Set(name.c_str(), value);

	EXPECT_EQ(ReadFields(entry), cases);
	EXPECT_EQ(entry.m_Fields, cases);
	EXPECT_EQ(entry.m_Fields.size(), cases.size());
	EXPECT_EQ(entry.Field("type"), "12") << "the first of the name";
	EXPECT_EQ(entry.Field("longer"), std::string(20000, 'y'));
	EXPECT_EQ(entry.Field("zero"), std::string("a\0b", 3));
	EXPECT_TRUE(entry.HasField("empty"));
	EXPECT_FALSE(entry.HasField("missing"));
	EXPECT_EQ(entry.Field("missing"), "");

	FieldList shorter(cases.begin(), cases.end() - 1);
	EXPECT_FALSE(entry.m_Fields == shorter);
	CHostJournal::Entry copy = entry;
	EXPECT_EQ(ReadFields(copy), cases) << "a copy reads its own fields";
}

TEST(HostJournal, NumbersReadAsPrintfWritesThem)
{
	// Integers as "%d", floats and vectors as "%g": the values where the
	// notation, rounding (a carry, a tie of seven digits) or sign changes,
	// then a sweep over the float bit patterns (every exponent, many
	// mantissas, both signs).
	auto printed = [](const char *format, double value) {
		char text[64];
		snprintf(text, sizeof(text), format, value);
		return std::string(text);
	};
	const float inf = std::numeric_limits<float>::infinity();
	std::vector<float> values = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, 0.1f, 1e-4f, 9.99999e-5f, 1e-5f, 123456.0f,
		999999.0f, 999999.5f, 1e6f, 1234567.0f, 1234565.0f, 999995.0f, 9.9999997f, 3.14159265f, -2.25f, 1e38f,
		3.4028235e38f, 1.17549435e-38f,
		1e-45f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
	for (uint32_t bits = 0; bits < 0xFFFFFFFFu - 0x10000u; bits += 0xFFF1u)
	{
		float value;
		memcpy(&value, &bits, sizeof(value));
		values.push_back(value);
	}
	CHostJournal journal;
	for (float value : values)
	{
		CHostJournal::Entry &entry = journal.Add("sound");
		entry.Set("volume", value).Set("origin", Vector(value, -value, 2.0f * value));
		ASSERT_EQ(entry.Field("volume"), printed("%g", value)) << "bits of " << value;
		ASSERT_EQ(entry.Field("origin"),
			printed("%g", value) + " " + printed("%g", -value) + " " + printed("%g", 2.0f * value));
	}
	for (int value : {0, 1, -1, 42, -100000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
	{
		char text[16];
		snprintf(text, sizeof(text), "%d", value);
		EXPECT_EQ(journal.Add("te").Set("bits", value).Field("bits"), text);
	}
}

TEST(HostJournal, LongRunStaysWithinItsBound)
{
	// A match's entries for hours of rounds: menus, texts and temp entities
	// of several sizes, far more than the bound holds.
	CHostJournal journal;
	int tick = 0;
	journal.SetClock(&tick);
	size_t largest = 0;
	for (tick = 0; tick < 20000; tick++)
	{
		CHostJournal::Entry &entry = journal.Add(tick % 3 ? "usermsg" : "te", {1 + tick % 2});
		entry.Set("type", 12).Set("reliable", 1).Set("bits", 80).Set("name", "VGUIMenu").Set("panel", "specgui");
		if (tick % 5 == 0)
			entry.Set("text", std::string(static_cast<size_t>(tick % 300), 't'));
		largest = std::max(largest, entry.Bytes());
		ASSERT_LE(journal.Bytes(), CHostJournal::MAX_BYTES + largest) << "tick " << tick;
	}

	const auto &entries = journal.Entries();
	size_t sum = 0;
	for (const CHostJournal::Entry &entry : entries)
		sum += entry.Bytes();
	EXPECT_EQ(journal.Bytes(), sum) << "what is counted is what the entries hold";
	EXPECT_GT(journal.Bytes(), CHostJournal::MAX_BYTES / 2) << "the journal keeps what fits";
	EXPECT_EQ(entries.back().m_nTick, 19999) << "the newest is kept";
	EXPECT_GT(entries.front().m_nTick, 0) << "the oldest went first";
	for (size_t i = 1; i < entries.size(); i++)
		ASSERT_EQ(entries[i].m_nTick, entries[i - 1].m_nTick + 1) << "no gap: only the oldest go";
	EXPECT_EQ(entries.back().Field("panel"), "specgui");

	journal.Clear();
	EXPECT_EQ(journal.Bytes(), 0u);
	journal.Add("lightstyle").Set("style", 0);
	EXPECT_EQ(journal.Bytes(), journal.Entries().back().Bytes()) << "a cleared journal counts afresh";
}

namespace
{
class CEveryone final : public IRecipientFilter
{
public:
	explicit CEveryone(int count) : m_nCount(count) {}
	bool SendsReliably() const override { return false; }
	bool IsInitialMessage() const override { return false; }
	int RecipientCount() const override { return m_nCount; }
	int RecipientAt(int slot) const override { return slot + 1; }

private:
	int m_nCount;
};
} // namespace

TEST(HostJournal, AFullJournalTakesTheRoomOfWhatItDrops)
{
	// Sounds and temp entities of a long match, to one client or to all 32:
	// once the journal is full and its kept entries have grown to what the
	// match sends, noting more allocates nothing, and each entry reads back
	// only its own fields and recipients.
	CHostJournal journal;
	int tick = 0;
	journal.SetClock(&tick);
	const auto note = [&journal, &tick](bool all) {
		CEveryone filter(all ? 32 : 1);
		CHostJournal::Entry &entry = journal.Add(tick % 2 ? "sound" : "te", filter);
		entry.Set("wave", "weapons/mpn/fire.wav").Set("origin", Vector(1.5f, -2.25f, 3.0f * tick));
		entry.Set("volume", 0.75f).Set("entity", tick);
		if (tick % 3 == 0)
			entry.Set("text", std::string(static_cast<size_t>(tick % 40), 't'));
	};
	for (tick = 0; tick < 30000; tick++)
		note(tick % 7 == 0);
	int allocations = 0;
	{
		CAllocationCounter counter;
		for (; tick < 40000; tick++)
			note(tick % 7 == 0);
		allocations = counter.Count();
	}
	EXPECT_EQ(allocations, 0);

	const auto &entries = journal.Entries();
	ASSERT_FALSE(entries.empty());
	for (const CHostJournal::Entry &entry : entries)
	{
		ASSERT_EQ(entry.m_Kind, entry.m_nTick % 2 ? "sound" : "te");
		ASSERT_EQ(entry.m_Recipients.size(), entry.m_nTick % 7 == 0 ? 32u : 1u) << entry.m_nTick;
		ASSERT_EQ(entry.Field("entity"), std::to_string(entry.m_nTick));
		ASSERT_EQ(entry.HasField("text"), entry.m_nTick % 3 == 0) << entry.m_nTick;
		ASSERT_EQ(entry.m_Fields.size(), entry.m_nTick % 3 == 0 ? 5u : 4u);
	}
	EXPECT_EQ(entries.back().Field("origin"), "1.5 -2.25 119997");
	EXPECT_LE(journal.Bytes(), CHostJournal::MAX_BYTES + entries.back().Bytes());
}

TEST(HostJournal, AnEntryTakingTheRoomOfADroppedOneHoldsOnlyItsOwn)
{
	// Frames' small notes fill the journal; a burst of long sounds to a
	// player replaces some of them, then the small notes replace the burst.
	// Each small note then holds the room of its own fields (no recipient
	// list, no long block kept from the sound it replaced), so the journal
	// holds as many as before the burst.
	CHostJournal journal;
	int tick = 0;
	journal.SetClock(&tick);
	const auto small = [&journal, &tick] {
		journal.Add("staticprops").Set("op", "draw").Set("count", 0).Set("translucent", tick % 2);
	};
	const auto turnOver = [&journal, &tick, &small] {
		const int start = tick;
		for (; journal.Entries().front().m_nTick <= start; tick++)
			small();
	};
	small();
	turnOver();
	turnOver();
	const size_t before = journal.Entries().size();
	CEveryone one(1);
	for (int i = 0; i < 500; i++, tick++)
		journal.Add("sound", one).Set("wave", "weapons/smg_single.wav").Set("text", std::string(300, 't'));
	turnOver();
	turnOver();
	EXPECT_EQ(journal.Entries().size(), before);
	// (The newest is still being written, in the working block.)
	const auto &entries = journal.Entries();
	for (size_t i = 0; i + 1 < entries.size(); i++)
		ASSERT_EQ(entries[i].Bytes(), entries.front().Bytes()) << entries[i].m_nTick;
}

TEST(HostJournal, ANewEntryKeepsItsFieldsInOneBlock)
{
	// While the journal fills, a new entry's fields are written into the
	// journal's working block: a complete entry holds an exact copy (the
	// same bytes as an entry of the same fields), and the block starts
	// empty for the next one.
	CHostJournal journal;
	int tick = 0;
	journal.SetClock(&tick);
	for (tick = 0; tick < 200; tick++)
	{
		CEveryone filter(4);
		CHostJournal::Entry &entry = journal.Add("te", filter);
		entry.Set("name", "FireBullets").Set("origin", Vector(1.5f, -2.25f, 3.0f)).Set("seed", tick % 10);
		if (tick % 2)
			entry.Set("text", std::string(static_cast<size_t>(tick), 't'));
	}
	const auto &entries = journal.Entries();
	ASSERT_EQ(entries.size(), 200u);
	for (const CHostJournal::Entry &entry : entries)
	{
		ASSERT_EQ(entry.Field("seed"), std::to_string(entry.m_nTick % 10));
		ASSERT_EQ(entry.m_Fields.size(), entry.m_nTick % 2 ? 4u : 3u) << entry.m_nTick;
	}
	// Entries 2, 4, ... 198 hold the same fields; the longer odd ones
	// before them grew the working block.
	for (size_t i = 4; i < 198; i += 2)
		ASSERT_EQ(entries[i].Bytes(), entries[2].Bytes()) << i;
	size_t sum = 0;
	for (const CHostJournal::Entry &entry : entries)
		sum += entry.Bytes();
	EXPECT_EQ(journal.Bytes(), sum);
}

TEST(HostJournal, EntriesOfEverySizeKeepTheirOwnContentInTheJournalsMemory)
{
	// Entries whose fields and recipient lists take blocks of every size
	// the journal keeps (and larger ones, which go back to the heap), for
	// long enough that its memory block is used up and the blocks of
	// dropped entries are handed out again: each entry reads back only its
	// own fields and recipients. A copy of an entry outlives its journal.
	CHostJournal::Entry copy;
	{
		CHostJournal journal;
		int tick = 0;
		journal.SetClock(&tick);
		const auto lengthOf = [](int t) { return t % 97 == 0 ? static_cast<size_t>(70000 + t % 5000) : static_cast<size_t>((t * 37) % 3000); };
		const auto recipientsOf = [](int t) { return 1 + (t * 7) % 32; };
		for (tick = 0; tick < 6000; tick++)
		{
			std::vector<int> recipients(static_cast<size_t>(recipientsOf(tick)));
			for (size_t r = 0; r < recipients.size(); r++)
				recipients[r] = static_cast<int>(r) + tick % 3;
			CHostJournal::Entry &entry = journal.Add(tick % 2 ? "te" : "usermsg", recipients);
			entry.Set("tick", tick).Set("text", std::string(lengthOf(tick), static_cast<char>('a' + tick % 26)));
			if (tick == 4321)
				copy = entry;
		}
		const auto &entries = journal.Entries();
		ASSERT_FALSE(entries.empty());
		for (const CHostJournal::Entry &entry : entries)
		{
			const int t = entry.m_nTick;
			ASSERT_EQ(entry.Field("tick"), std::to_string(t));
			ASSERT_EQ(entry.Field("text"), std::string(lengthOf(t), static_cast<char>('a' + t % 26))) << t;
			ASSERT_EQ(entry.m_Recipients.size(), static_cast<size_t>(recipientsOf(t))) << t;
			for (size_t r = 0; r < entry.m_Recipients.size(); r++)
				ASSERT_EQ(entry.m_Recipients[r], static_cast<int>(r) + t % 3) << t;
		}
		EXPECT_EQ(entries.back().m_nTick, 5999);
	}
	EXPECT_EQ(copy.m_nTick, 4321);
	EXPECT_EQ(copy.Field("tick"), "4321");
	EXPECT_EQ(copy.m_Recipients.size(), static_cast<size_t>(1 + (4321 * 7) % 32));
}
