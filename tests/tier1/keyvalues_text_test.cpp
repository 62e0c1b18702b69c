/*
 * Exercises the text side of KeyValues: how tokens become names and typed values, what is reported
 * for bad input, how #include pulls in more files, and what saving writes. Most checks go through
 * Load, which sets the escape flag before parsing and returns the key even when the load fails, so
 * a failed load can still be examined for the keys that were read. CSpewCapture collects messages
 * and has to exist before the load whose messages are checked. CMemoryFileSystem holds the files
 * for the include checks and records which were opened and what is still open.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "keyvaluestest.h"
#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"
#include "tier1/utlbytebuffer.h"

TEST(KeyValues, ValuesAreTypedByTheirText)
{
	bool ok = false;
	KVPtr kv = Load(ReadFixture("typed.txt"), "typed.txt", &ok);
	EXPECT_TRUE(ok);
	EXPECT_STREQ(kv->GetKeyNameText(), "Typed");

	// Only the column that matches the type is compared for a row; the others are filler.
	struct Case
	{
		const char *key;
		KeyValues::types_t type;
		int intValue;
		float floatValue;
		const char *text;
	} cases[] = {
		{"int", KeyValues::TYPE_INT, 5, 0, nullptr},
		{"float", KeyValues::TYPE_FLOAT, 0, 1.5f, nullptr},
		{"exp", KeyValues::TYPE_FLOAT, 0, 1000.0f, nullptr},
		{"spaced", KeyValues::TYPE_STRING, 0, 0, "5 "},
		{"empty", KeyValues::TYPE_STRING, 0, 0, ""},
		{"negative", KeyValues::TYPE_INT, -3, 0, nullptr},
		{"leading", KeyValues::TYPE_INT, 7, 0, nullptr},
		{"signed", KeyValues::TYPE_FLOAT, 0, 250.0f, nullptr},
		// Only decimal numbers are numbers.
		{"hex", KeyValues::TYPE_STRING, 0, 0, "0x10"},
		{"inf", KeyValues::TYPE_STRING, 0, 0, "inf"},
		{"nan", KeyValues::TYPE_STRING, 0, 0, "nan"},
		// An integer beyond 32 bits is clamped, as a 32-bit strtol does.
		{"huge", KeyValues::TYPE_INT, 2147483647, 0, nullptr},
		{"word", KeyValues::TYPE_STRING, 0, 0, "hello world"},
		{"bare", KeyValues::TYPE_STRING, 0, 0, "value"},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.key);
		ASSERT_NE(kv->LookupKey(c.key), nullptr);
		// The type is checked before the value, because ReadString would turn a number into a
		// string.
		EXPECT_EQ(kv->GetValueType(c.key), c.type);
		if (c.type == KeyValues::TYPE_INT)
			EXPECT_EQ(kv->ReadInt(c.key), c.intValue);
		else if (c.type == KeyValues::TYPE_FLOAT)
			EXPECT_FLOAT_EQ(kv->ReadFloat(c.key), c.floatValue);
		else
			EXPECT_STREQ(kv->ReadString(c.key), c.text);
	}

	// The empty block is a key of type none without children, and is not saved.
	KeyValues *block = kv->LookupKey("block");
	ASSERT_NE(block, nullptr);
	EXPECT_EQ(block->GetValueType(), KeyValues::TYPE_NONE);
	EXPECT_EQ(block->FirstChild(), nullptr);
	EXPECT_TRUE(kv->IsEmpty("block"));
	EXPECT_EQ(Save(kv).find("\"block\""), std::string::npos);
}

TEST(KeyValues, EscapesFollowTheKeysFlag)
{
	std::string text = ReadFixture("escapes.txt");
	{
		KVPtr kv = Load(text, "escapes.txt", nullptr, true);
		EXPECT_STREQ(kv->ReadString("quote"), "a\"b");
		EXPECT_STREQ(kv->ReadString("newline"), "x\ny");
		EXPECT_STREQ(kv->ReadString("backslash"), "c:\\dir");
		// Saved with escapes and read back the same.
		KVPtr again = Load(Save(kv), "again.txt", nullptr, true);
		EXPECT_STREQ(again->ReadString("quote"), "a\"b");
		EXPECT_STREQ(again->ReadString("backslash"), "c:\\dir");
	}
	{
		// Without escapes a quoted text ends at the first double quote, even
		// right after a backslash.
		KVPtr kv = Load("\"r\" { \"k\" \"a\\\" \"n\" \"x\\ny\" }", "noesc.txt");
		EXPECT_STREQ(kv->ReadString("k"), "a\\");
		// Here \n stays two characters, a backslash and an n, instead of becoming a line break.
		EXPECT_STREQ(kv->ReadString("n"), "x\\ny");
	}
	{
		// An unknown escape gives a zero character, which ends the text.
		KVPtr kv = Load("\"r\" { \"k\" \"ab\\qcd\" }", "unknown.txt", nullptr, true);
		EXPECT_STREQ(kv->ReadString("k"), "ab");
	}
}

TEST(KeyValues, CommentsAndBareTokens)
{
	bool ok = false;
	KVPtr kv = Load("// leading comment\n//another\nroot { // after brace\n key a//b\n } // end", "c.txt", &ok);
	EXPECT_TRUE(ok);
	EXPECT_STREQ(kv->GetKeyNameText(), "root");
	// Two slashes start a comment only at the beginning of a token, so the bare value a//b keeps
	// them.
	EXPECT_STREQ(kv->ReadString("key"), "a//b");
	EXPECT_EQ(kv->FirstChild()->NextSibling(), nullptr);
}

// Key names print with the spelling the process met first (the symbol table
// is shared and ignores case): the names here are used by no other test.
TEST(KeyValues, TruncatedBlockReportsThePathOfKeys)
{
	CSpewCapture spew;
	// The flag starts at the opposite of the expected answer, so the check below fails if Load
	// never writes it.
	bool ok = true;
	KVPtr kv = Load(ReadFixture("truncated.txt"), "truncated.txt", &ok);
	EXPECT_EQ(spew.DevText(),
			  "KeyValues Error: RecursiveLoadFromBuffer:  got EOF instead of keyname in file truncated.txt\n"
			  "truncated, \n");
	EXPECT_STREQ(kv->ReadString("kept"), "c");
	EXPECT_FALSE(ok);

	// A slot left from a closed deeper block is starred.
	spew.Clear();
	// The input ends after tail, where its value was expected. By then inner has closed and tail
	// is the current key, so the path lists outer and tail plainly and inner, left over from the
	// deeper level, as (*inner*).
	KVPtr nested = Load("outer { inner { c d } tail", "nested.txt");
	EXPECT_EQ(spew.DevText(), "KeyValues Error: RecursiveLoadFromBuffer:  got NULL key in file nested.txt\n"
							  "outer, tail, (*inner*), \n");
	EXPECT_STREQ(nested->ReadString("inner/c"), "d");
}

TEST(KeyValues, SyntaxErrorsKeepWhatParsed)
{
	// Each row breaks a different rule: an empty name, a closing brace where a value belongs, a
	// root name without its block, a quoted brace that counts as text and opens nothing, and an
	// #include with no file name after it.
	struct Case
	{
		const char *text;
		const char *message;
	} cases[] = {
		{"r { \"\" \"v\" }", "RecursiveLoadFromBuffer:  got empty keyname"},
		{"r { k } }", "RecursiveLoadFromBuffer:  got } in key"},
		{"r x", "LoadFromBuffer: missing {"},
		{"r \"{\" }", "LoadFromBuffer: missing {"},
		{"#include", "#include is NULL "},
	};
	for (const Case &c : cases)
	{
		SCOPED_TRACE(c.text);
		CSpewCapture spew;
		bool ok = true;
		KVPtr kv = Load(c.text, "e.txt", &ok);
		EXPECT_FALSE(ok);
		EXPECT_NE(spew.DevText().find(std::string("KeyValues Error: ") + c.message + " in file e.txt\n"),
				  std::string::npos)
			<< spew.DevText();
	}

	// Keys before the error stay.
	KVPtr kv = Load("r { good 1 bad }", "e.txt");
	EXPECT_EQ(kv->ReadInt("good"), 1);

	// A null text parses nothing and succeeds.
	KVPtr empty(new KeyValues("keep"));
	EXPECT_TRUE(empty->LoadFromText("null.txt", nullptr));
	EXPECT_STREQ(empty->GetKeyNameText(), "keep");
}

TEST(KeyValues, OverlongTokensAreCutToTheTokenBuffer)
{
	std::string longName(1500, 'n');
	std::string longValue(1500, 'v');
	CSpewCapture spew;
	bool ok = true;
	// The name is a bare token and the value a quoted one, since the two are cut at the same
	// length but only the bare one is reported.
	KVPtr kv = Load("r { " + longName + " \"" + longValue + "\" }", "long.txt", &ok);
	EXPECT_FALSE(ok);
	EXPECT_NE(spew.DevText().find("KeyValues Error:  ReadToken overflow in file long.txt\n"), std::string::npos);
	KeyValues *child = kv->FirstChild();
	ASSERT_NE(child, nullptr);
	EXPECT_EQ(std::string(child->GetKeyNameText()), longName.substr(0, 1023));
	// The quoted value keeps 1023 characters without a report.
	EXPECT_EQ(std::string(child->ReadString()), longValue.substr(0, 1023));
	// The 477 characters cut from the name must not come back as a further token, or the value
	// would attach to the wrong key and a second child would appear.
	EXPECT_EQ(child->NextSibling(), nullptr);
}

TEST(KeyValues, DeepNestingStopsWithAReport)
{
	std::string text = "r ";
	for (int i = 0; i < 400; ++i)
		text += "{ k ";
	text += "v";
	for (int i = 0; i < 400; ++i)
		text += " }";
	CSpewCapture spew;
	bool ok = true;
	KVPtr kv = Load(text, "deep.txt", &ok);
	EXPECT_FALSE(ok);
	EXPECT_NE(spew.DevText().find("KeyValues Error: RecursiveLoadFromBuffer:  blocks nested deeper than 256 in file "
								  "deep.txt\n"),
			  std::string::npos);
	// Follows first children down from the root; each step is one nested block, so 400 in the text
	// leave 256 here.
	int depth = 0;
	for (KeyValues *k = kv.get(); k->FirstChild(); k = k->FirstChild())
		++depth;
	EXPECT_EQ(depth, KeyValues::MAX_NESTING_DEPTH);
	// The binary reader takes back whatever the text reader loaded.
	CUtlByteBuffer binary;
	ASSERT_TRUE(kv->WriteBinary(binary));
	KVPtr back(new KeyValues(""));
	EXPECT_TRUE(back->ReadBinary(binary));
	// Only one report, not one per level.
	EXPECT_EQ(spew.Entries()[0].text.find("KeyValues Error"), 0u);
	int reports = 0;
	for (const auto &e : spew.Entries())
		reports += e.text.rfind("KeyValues Error", 0) == 0;
	EXPECT_EQ(reports, 1);
}

TEST(KeyValues, SecondTopLevelBlockFollowsTheRoot)
{
	KVPtr kv = Load(ReadFixture("twoblocks.txt"), "twoblocks.txt");
	EXPECT_STREQ(kv->GetKeyNameText(), "First");
	EXPECT_EQ(kv->ReadInt("x"), 1);
	// LookupKey searches below the key, not beside it, so the second block is reached through
	// NextSibling.
	EXPECT_EQ(kv->LookupKey("Second"), nullptr);
	KeyValues *second = kv->NextSibling();
	ASSERT_NE(second, nullptr);
	EXPECT_STREQ(second->GetKeyNameText(), "Second");
	EXPECT_EQ(second->ReadInt("y"), 2);
	EXPECT_EQ(second->NextSibling(), nullptr);
	// Only the root block is saved.
	EXPECT_EQ(Save(kv), "\"First\"\n{\n\t\"x\"\t\t\"1\"\n}\n");
}

TEST(KeyValues, IncludedKeysFollowTheFilesOwnKeys)
{
	CMemoryFileSystem fs;
	ASSERT_TRUE(fs.AddFileFromDisk("cfg/include_main.txt", FixturePath("include_main.txt")));
	ASSERT_TRUE(fs.AddFileFromDisk("cfg/include_part.txt", FixturePath("include_part.txt")));

	CSpewCapture spew;
	KVPtr kv(new KeyValues("x"));
	// The load fails as a whole, yet what parsed stays linked: first the file's own blocks Main
	// and Broken, then Extra from the included file.
	EXPECT_FALSE(kv->ReadFromFile(&fs, "cfg/include_main.txt")); // "Broken" has an error
	EXPECT_STREQ(kv->GetKeyNameText(), "Main");
	EXPECT_EQ(kv->ReadInt("own"), 1);
	KeyValues *broken = kv->NextSibling();
	ASSERT_NE(broken, nullptr);
	EXPECT_STREQ(broken->GetKeyNameText(), "Broken");
	KeyValues *extra = broken->NextSibling();
	ASSERT_NE(extra, nullptr);
	EXPECT_STREQ(extra->GetKeyNameText(), "Extra");
	EXPECT_STREQ(extra->ReadString("included"), "yes");
	EXPECT_EQ(extra->NextSibling(), nullptr);

	// The included file's load ended by clearing the file name.
	EXPECT_EQ(spew.DevText(), "KeyValues Error: RecursiveLoadFromBuffer:  got } in key in file \nBroken, \n");
	EXPECT_EQ(fs.OpenFiles(), 0);
	EXPECT_EQ(fs.LiveReadBuffers(), 0);
}

TEST(KeyValues, IncludesAreConfinedAndBounded)
{
	CMemoryFileSystem fs;
	fs.AddFile("dir/missing_ok.txt", "\"M\" { \"k\" \"1\" }\n#include \"nothere.txt\"\n");
	fs.AddFile("dir/escape.txt", "#include \"../secret.txt\"\n#include \"/etc/passwd\"\n#include \"c:/x.txt\"\n"
								 "\"EscapeRoot\" { }\n");
	fs.AddFile("secret.txt", "\"Secret\" { }");
	fs.AddFile("dir/loop.txt", "#include \"loop.txt\"\n\"L\" { \"k\" \"1\" }\n");

	{
		// A missing include is reported and skipped; the load still succeeds.
		CSpewCapture spew;
		KVPtr kv(new KeyValues(""));
		EXPECT_TRUE(kv->ReadFromFile(&fs, "dir/missing_ok.txt"));
		EXPECT_EQ(spew.DevText(), "KeyValues::ParseIncludedKeys: Couldn't load included keyvalue file dir/nothere.txt\n");
		EXPECT_EQ(kv->NextSibling(), nullptr);
	}
	{
		CSpewCapture spew;
		KVPtr kv(new KeyValues(""));
		// Unlike a missing include, a refused one makes the load return false, but the file's own
		// block is still read.
		EXPECT_FALSE(kv->ReadFromFile(&fs, "dir/escape.txt"));
		EXPECT_NE(spew.DevText().find("#include \"../secret.txt\" refused"), std::string::npos);
		EXPECT_NE(spew.DevText().find("#include \"/etc/passwd\" refused"), std::string::npos);
		EXPECT_NE(spew.DevText().find("#include \"c:/x.txt\" refused"), std::string::npos);
		EXPECT_STREQ(kv->GetKeyNameText(), "EscapeRoot");
		EXPECT_EQ(kv->NextSibling(), nullptr);
		for (const std::string &opened : fs.OpenLog())
			EXPECT_EQ(opened.find("secret"), std::string::npos) << opened;
	}
	{
		// A file that includes itself stops after the nesting limit.
		CSpewCapture spew;
		KVPtr kv(new KeyValues(""));
		EXPECT_FALSE(kv->ReadFromFile(&fs, "dir/loop.txt"));
		EXPECT_NE(spew.DevText().find("#include \"loop.txt\" refused: more than 8 nested includes"), std::string::npos);
		int count = 0;
		for (KeyValues *k = kv.get(); k; k = k->NextSibling())
		{
			EXPECT_STREQ(k->GetKeyNameText(), "L");
			++count;
		}
		// The outer file plus 8 nested reads of itself give 9 blocks named L.
		EXPECT_EQ(count, KeyValues::MAX_INCLUDE_DEPTH + 1);
		EXPECT_EQ(fs.OpenFiles(), 0);
	}
	{
		// Files that include themselves several times cannot multiply the work
		// without bound: one load reads at most 256 included files.
		fs.AddFile("dir/fan.txt", "#include \"fan.txt\"\n#include \"fan.txt\"\n#include \"fan.txt\"\n\"F\" { }\n");
		CSpewCapture spew;
		KVPtr kv(new KeyValues(""));
		// Each read of this file asks for three more. With the depth limit alone that would be 1 +
		// 3 + 9 and so on up to 3 to the power 8, 9841 reads in all; the total limit stops it at
		// the outer file plus 256.
		EXPECT_FALSE(kv->ReadFromFile(&fs, "dir/fan.txt"));
		EXPECT_NE(spew.DevText().find("#include \"fan.txt\" refused: more than 256 included files"), std::string::npos);
		int count = 0;
		for (KeyValues *k = kv.get(); k; k = k->NextSibling())
			++count;
		EXPECT_EQ(count, KeyValues::MAX_INCLUDED_FILES + 1);
	}
}

TEST(KeyValues, SaveLoadSaveIsStable)
{
	KVPtr kv = Load(ReadFixture("roundtrip.txt"), "roundtrip.txt");
	kv->WriteUint64("u64", 0x89abcdefu, 0x01234567u);
	kv->WriteColor("tint", Color(255, 128, 0, 200));
	kv->WriteWideString("wide", u"w\u00e9");
	kv->WriteFloat("half", 0.5f);
	kv->WritePointer("ptr", kv.get());
	kv->WriteString("odd\"name", "q\"v");

	std::string first = Save(kv);
	// The 64-bit value is written as the hex of its bytes, lowest byte first, so
	// 0x0123456789abcdef starts with ef and ends with 01.
	EXPECT_NE(first.find("\t\"u64\"\t\t\"efcdab8967452301\"\n"), std::string::npos) << first;
	EXPECT_NE(first.find("\t\"tint\"\t\t\"255 128 0 200\"\n"), std::string::npos) << first;
	EXPECT_NE(first.find("\t\"wide\"\t\t\"w\xC3\xA9\"\n"), std::string::npos) << first;
	EXPECT_NE(first.find("\t\"half\"\t\t\"0.500000\"\n"), std::string::npos) << first;
	EXPECT_NE(first.find("\t\t\"deeper\"\n\t\t{\n\t\t\t\"leaf\"\t\t\"green leaf\"\n\t\t}\n"), std::string::npos)
		<< first;
	// Saving escapes quotes even though this tree was loaded with escapes off, so the text must be
	// loaded with escapes on to give back the same name and value.
	EXPECT_NE(first.find("\t\"odd\\\"name\"\t\t\"q\\\"v\"\n"), std::string::npos) << first;
	// The pointer key is left out of the saved text, and so is a block without children.
	EXPECT_EQ(first.find("ptr"), std::string::npos);
	EXPECT_EQ(first.find("hollow"), std::string::npos);
	EXPECT_EQ(first.find("\"empty\""), std::string::npos);

	KVPtr again = Load(first, "again.txt", nullptr, true);
	// Types may differ after reloading, since the colour and the 64-bit value are now plain text,
	// but a second save must produce the same characters.
	EXPECT_EQ(Save(again), first);
	// The colour survives as text that reads back as the colour.
	EXPECT_EQ(again->ReadColor("tint"), Color(255, 128, 0, 200));
	EXPECT_STREQ(again->ReadString("odd\"name"), "q\"v");
	EXPECT_STREQ(again->ReadString("nested/deeper/leaf"), "green leaf");
	EXPECT_EQ(again->ReadInt("nested/n"), -7);
}
