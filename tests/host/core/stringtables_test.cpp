// The engine's networked string tables: creation rules, texts with user
// data, and the bounds on what the server hands over.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/core/stringtables.h"
#include "spewcapture.h"

TEST(StringTables, TablesAreCreatedOnlyWhileAllowedAndOncePerName)
{
	CSpewCapture spew;
	CNetworkStringTableContainer tables;
	EXPECT_EQ(tables.CreateStringTable("Materials", 1024), nullptr) << "creation is closed by default";
	EXPECT_NE(spew.Text(SPEW_WARNING).find("table Materials cannot be created now"), std::string::npos);

	// Nothing can be created until this call; the same name and size that were refused above are
	// now accepted.
	tables.SetAllowCreation(true);
	INetworkStringTable *materials = tables.CreateStringTable("Materials", 1024);
	ASSERT_NE(materials, nullptr);
	EXPECT_EQ(tables.FindTable("Materials"), materials);
	EXPECT_EQ(tables.FindTable("materials"), nullptr) << "names compare exactly";
	EXPECT_EQ(tables.FindTable(nullptr), nullptr);

	struct Case
	{
		const char *name;
		int entries;
	};
	// One character over the limit, the shortest name that is too long.
	const std::string longName(CNetworkStringTableContainer::MAX_TABLE_NAME_LENGTH + 1, 'n');
	const Case refused[] = {
		{"Materials", 8},                                   // taken
		{"", 8},                                            // no name
		{nullptr, 8},
		{longName.c_str(), 8},                              // too long
		{"Zero", 0},                                        // no entries
		{"Negative", -4},
		{"Huge", CNetworkStringTable::MAX_ENTRIES + 1},     // indices would reach INVALID_STRING_INDEX
	};
	for (const Case &c : refused)
		EXPECT_EQ(tables.CreateStringTable(c.name, c.entries), nullptr) << (c.name ? c.name : "(null)") << " " << c.entries;
	// Still one table: none of the refused calls took up a place.
	EXPECT_EQ(tables.GetNumTables(), 1);

	// Counts from 1 because Materials already holds place 0, so the loop ends with exactly
	// MAX_TABLES tables and the next creation must fail.
	for (int i = 1; i < CNetworkStringTableContainer::MAX_TABLES; ++i)
		ASSERT_NE(tables.CreateStringTable(("T" + std::to_string(i)).c_str(), 1), nullptr);
	EXPECT_EQ(tables.CreateStringTable("OneTooMany", 1), nullptr);
	EXPECT_EQ(tables.GetTable(0)->GetTableName(), std::string("Materials"));
	// Places run from 0 to MAX_TABLES - 1; the first index past them gives null.
	EXPECT_EQ(tables.GetTable(CNetworkStringTableContainer::MAX_TABLES), nullptr);

	tables.RemoveAllTables();
	EXPECT_EQ(tables.GetNumTables(), 0);
	EXPECT_EQ(tables.FindTable("Materials"), nullptr);
}

TEST(StringTables, TextsAndUserData)
{
	// Room for three texts, which the test fills exactly: indices 0, 1 and finally 2 for "third".
	CNetworkStringTable table("InfoPanel", 3);
	EXPECT_EQ(table.AddString("debug/debugempty"), 0);
	EXPECT_EQ(table.AddString("debug/debugempty"), 0) << "a text is added once";
	const char motd[] = "Welcome";
	// sizeof counts the terminator, so 8 bytes are stored for the 7 letters, and the stored data
	// can be compared as a C string below.
	EXPECT_EQ(table.AddStringWithUserData("motd", sizeof(motd), motd), 1);
	EXPECT_EQ(table.GetNumStrings(), 2);
	EXPECT_EQ(table.FindStringIndex("motd"), 1);
	EXPECT_EQ(table.FindStringIndex("MOTD"), INVALID_STRING_INDEX);
	EXPECT_STREQ(table.GetString(1), "motd");
	EXPECT_EQ(table.GetString(2), nullptr);
	EXPECT_EQ(table.GetString(-1), nullptr);

	int length = -1;
	const char *data = static_cast<const char *>(table.GetStringUserData(1, &length));
	ASSERT_NE(data, nullptr);
	EXPECT_EQ(length, static_cast<int>(sizeof(motd)));
	EXPECT_STREQ(data, "Welcome");
	// A text without user data gives null and sets the length to 0; the 8 left from the call
	// before shows that it is really written.
	EXPECT_EQ(table.GetStringUserData(0, &length), nullptr);
	EXPECT_EQ(length, 0);
	EXPECT_EQ(table.GetStringUserData(7, &length), nullptr);

	// AddString keeps the user data; AddStringWithUserData replaces it.
	EXPECT_EQ(table.AddString("motd"), 1);
	EXPECT_NE(table.GetStringUserData(1, &length), nullptr);
	EXPECT_EQ(table.AddStringWithUserData("motd", 3, "abc"), 1);
	// These three bytes carry no terminator, so they are compared by length and not as a string.
	EXPECT_EQ(memcmp(table.GetStringUserData(1, &length), "abc", 3), 0);
	EXPECT_EQ(length, 3);
	// Zero bytes with a null pointer is a valid call that removes the data and keeps the text.
	EXPECT_EQ(table.AddStringWithUserData("motd", 0, nullptr), 1);
	EXPECT_EQ(table.GetStringUserData(1, &length), nullptr);

	// Texts handed out stay valid while the table grows.
	const char *first = table.GetString(0);
	EXPECT_EQ(table.AddString("third"), 2);
	// Compares the pointers, not the letters: the text must stay at the same address, as callers
	// may hold on to it.
	EXPECT_EQ(table.GetString(0), first);
}

TEST(StringTables, WhatBreaksABoundIsRefusedAndLeavesTheTableAsItWas)
{
	CSpewCapture spew;
	CNetworkStringTable table("Scenes", 2);
	const std::string longText(CNetworkStringTable::MAX_STRING_LENGTH + 1, 'x');
	const std::string longest(CNetworkStringTable::MAX_STRING_LENGTH, 'y');
	// One buffer serves both sides of the limit: its full size is refused, and one byte less is
	// accepted further down.
	std::string bigData(CNetworkStringTable::MAX_USERDATA_SIZE + 1, 'd');

	EXPECT_EQ(table.AddString(nullptr), INVALID_STRING_INDEX);
	EXPECT_EQ(table.AddString(longText.c_str()), INVALID_STRING_INDEX);
	EXPECT_EQ(table.FindStringIndex(longText.c_str()), INVALID_STRING_INDEX);
	EXPECT_EQ(table.AddStringWithUserData("a", -1, "x"), INVALID_STRING_INDEX);
	// A positive size needs data behind it, so 4 bytes from a null pointer are refused, unlike 0
	// bytes.
	EXPECT_EQ(table.AddStringWithUserData("a", 4, nullptr), INVALID_STRING_INDEX);
	EXPECT_EQ(table.AddStringWithUserData("a", static_cast<int>(bigData.size()), bigData.data()), INVALID_STRING_INDEX);
	EXPECT_EQ(table.GetNumStrings(), 0) << "no refused call adds its text";

	EXPECT_EQ(table.AddString(longest.c_str()), 0);
	EXPECT_EQ(table.AddStringWithUserData("b", CNetworkStringTable::MAX_USERDATA_SIZE, bigData.data()), 1);
	// The two accepted texts at the limits have filled the table. An existing text is looked up
	// before the room is checked, which is why "b" still gives its index afterwards.
	EXPECT_EQ(table.AddString("c"), INVALID_STRING_INDEX) << "the table holds 2";
	EXPECT_EQ(table.AddString("b"), 1) << "a text already there is still found when the table is full";
	EXPECT_NE(spew.Text(SPEW_WARNING).find("table Scenes is full (2 entries), \"c\" not added"), std::string::npos);
}
