#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "memoryfilesystem.h"
#include "spewcapture.h"
#include "tier1/keyvalues.h"
#include "tier1/utlbytebuffer.h"

namespace
{
struct KeyValuesDeleter
{
	void operator()(KeyValues *kv) const { kv->Destroy(); }
};
using KVPtr = std::unique_ptr<KeyValues, KeyValuesDeleter>;

std::string FixturePath(const char *name)
{
	return std::string(ZYR_FIXTURE_DIR) + "/keyvalues/" + name;
}

std::string ReadFixture(const char *name)
{
	std::ifstream in(FixturePath(name), std::ios::binary);
	EXPECT_TRUE(in.good()) << name;
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Loads text into a new key; the load's answer goes to *ok when asked.
KVPtr Load(const std::string &text, const char *resource = "test.txt", bool *ok = nullptr, bool escapes = false)
{
	KVPtr kv(new KeyValues(""));
	kv->SetUsesEscapes(escapes);
	bool result = kv->LoadFromText(resource, text.c_str());
	if (ok)
		*ok = result;
	return kv;
}

std::string Save(KeyValues *kv)
{
	CUtlByteBuffer buf(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	kv->SaveToBuffer(buf);
	return std::string(static_cast<const char *>(buf.Base()), static_cast<size_t>(buf.TellMaxPut()));
}

std::string Save(const KVPtr &kv)
{
	return Save(kv.get());
}
} // namespace

TEST(KeyValues, ValuesAreTypedByTheirText)
{
	bool ok = false;
	KVPtr kv = Load(ReadFixture("typed.txt"), "typed.txt", &ok);
	EXPECT_TRUE(ok);
	EXPECT_STREQ(kv->GetKeyNameText(), "Typed");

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

TEST(KeyValues, ReadingAsTextConvertsTheKey)
{
	KVPtr kv = Load("\"r\" { \"n\" \"5\" \"f\" \"1.5\" }");
	EXPECT_STREQ(kv->ReadString("n"), "5");
	EXPECT_EQ(kv->GetValueType("n"), KeyValues::TYPE_STRING);
	EXPECT_EQ(kv->ReadInt("n"), 5);
	EXPECT_STREQ(kv->ReadString("f"), "1.500000");
	EXPECT_EQ(kv->GetValueType("f"), KeyValues::TYPE_STRING);
	EXPECT_FLOAT_EQ(kv->ReadFloat("f"), 1.5f);

	// Wide reads convert and store back too.
	kv->WriteInt("w", 12);
	EXPECT_EQ(std::u16string(kv->ReadWideString("w")), u"12");
	EXPECT_EQ(kv->GetValueType("w"), KeyValues::TYPE_WSTRING);
	EXPECT_EQ(kv->ReadInt("w"), 12);
	kv->WriteString("t", "h\xC3\xA9");
	EXPECT_EQ(std::u16string(kv->ReadWideString("t")), u"h\u00e9");
	EXPECT_STREQ(kv->ReadString("t"), "h\xC3\xA9");

	// A conversion that fails (no room in its 512-unit buffer) leaves the
	// key as it was.
	kv->WriteString("bad", std::string(600, 'x').c_str());
	EXPECT_EQ(std::u16string(kv->ReadWideString("bad", u"dflt")), u"dflt");
	EXPECT_EQ(kv->GetValueType("bad"), KeyValues::TYPE_STRING);

	// Missing keys give the defaults.
	EXPECT_STREQ(kv->ReadString("missing", "d"), "d");
	EXPECT_EQ(kv->ReadInt("missing", 9), 9);
	EXPECT_EQ(kv->GetValueType("missing"), KeyValues::TYPE_NONE);
}

TEST(KeyValues, TypedReadsFollowTheConversionTable)
{
	KVPtr kv(new KeyValues("r"));
	kv->WriteString("text", "12.75");
	kv->WriteInt("int", -2);
	kv->WriteFloat("float", 3.9f);
	kv->WriteColor("color", Color(1, 2, 3, 4));
	kv->WriteUint64("u64", 0x89abcdefu, 0x01234567u);
	kv->WriteWideString("wide", u"42");
	int target = 0;
	kv->WritePointer("ptr", &target);

	EXPECT_EQ(kv->ReadInt("text"), 12);
	EXPECT_EQ(kv->ReadInt("int"), -2);
	EXPECT_EQ(kv->ReadInt("float"), 3);
	EXPECT_EQ(kv->ReadInt("wide"), 42);
	EXPECT_EQ(kv->ReadInt("u64"), 0);
	EXPECT_EQ(kv->ReadInt("color"), 0x04030201);

	EXPECT_EQ(kv->ReadUint64("int"), 0xFFFFFFFFFFFFFFFEull);
	EXPECT_EQ(kv->ReadUint64("u64"), 0x0123456789abcdefull);
	EXPECT_EQ(kv->ReadUint64("text"), 12u);
	EXPECT_EQ(kv->ReadUint64("float"), 3u);

	EXPECT_FLOAT_EQ(kv->ReadFloat("text"), 12.75f);
	EXPECT_FLOAT_EQ(kv->ReadFloat("int"), -2.0f);
	EXPECT_FLOAT_EQ(kv->ReadFloat("u64"), static_cast<float>(0x0123456789abcdefll));
	EXPECT_EQ(kv->ReadFloat("wide"), 0.0f);
	EXPECT_EQ(kv->ReadFloat("color"), 0.0f);

	EXPECT_EQ(kv->ReadPointer("ptr"), &target);
	EXPECT_EQ(kv->ReadPointer("int"), nullptr);

	EXPECT_EQ(kv->ReadColor("color"), Color(1, 2, 3, 4));
	EXPECT_EQ(kv->ReadColor("int"), Color(254, 0, 0, 0));
	EXPECT_EQ(kv->ReadColor("float"), Color(3, 0, 0, 0));
	kv->WriteString("colortext", "255 128.9 0 64");
	EXPECT_EQ(kv->ReadColor("colortext"), Color(255, 128, 0, 64));
	EXPECT_EQ(kv->ReadColor("missing", Color(9, 9, 9, 9)), Color(9, 9, 9, 9));

	EXPECT_STREQ(kv->ReadString("u64"), "81985529216486895");
	EXPECT_STREQ(kv->ReadString("color", "none"), "none");

	// Out-of-range floats convert without undefined behaviour.
	kv->WriteFloat("big", 1e20f);
	EXPECT_EQ(kv->ReadInt("big"), INT32_MIN);
}

TEST(KeyValues, LookupWithCreationBuildsThePath)
{
	KVPtr kv(new KeyValues("root"));
	EXPECT_EQ(kv->LookupKey("x/y"), nullptr);
	KeyValues *y = kv->LookupKey("x/y", true);
	ASSERT_NE(y, nullptr);
	KeyValues *x = kv->FirstChild();
	ASSERT_NE(x, nullptr);
	EXPECT_STREQ(x->GetKeyNameText(), "x");
	EXPECT_EQ(x->FirstChild(), y);
	EXPECT_STREQ(y->GetKeyNameText(), "y");
	EXPECT_EQ(x->GetValueType(), KeyValues::TYPE_NONE);
	EXPECT_EQ(kv->LookupKey("x/y"), y);
	EXPECT_EQ(kv->LookupKey(""), kv.get());
	EXPECT_EQ(kv->LookupKey(nullptr), kv.get());

	// A text key written below becomes a block.
	kv->WriteString("t", "value");
	kv->WriteInt("t/inner", 3);
	EXPECT_EQ(kv->GetValueType("t"), KeyValues::TYPE_NONE);
	EXPECT_EQ(kv->ReadInt("t/inner"), 3);

	// Lookups that miss search the chained key with the whole path.
	KVPtr chain = Load("\"c\" { \"sub\" { \"k\" \"v\" } }");
	kv->SetChainedKey(chain.get());
	EXPECT_STREQ(kv->ReadString("sub/k"), "v");
	EXPECT_EQ(kv->LookupKey("nothing"), nullptr);
}

TEST(KeyValues, DuplicateNamesAreKeptInOrder)
{
	KVPtr kv = Load("\"r\" { \"a\" \"1\" \"A\" \"2\" \"b\" \"3\" }");
	KeyValues *first = kv->FirstChild();
	ASSERT_NE(first, nullptr);
	ASSERT_NE(first->NextSibling(), nullptr);
	EXPECT_EQ(first->NextSibling()->ReadInt(), 2);
	EXPECT_EQ(kv->ReadInt("a"), 1);

	// Numbered children.
	KVPtr list(new KeyValues("list"));
	EXPECT_STREQ(list->CreateNewKey()->GetKeyNameText(), "1");
	list->CreateKey("7");
	list->CreateKey("name");
	EXPECT_STREQ(list->CreateNewKey()->GetKeyNameText(), "8");

	// Block and value walks, and unlinking.
	KVPtr mixed = Load("\"m\" { \"v1\" \"1\" \"b1\" { \"x\" \"1\" } \"v2\" \"2\" \"b2\" { } }");
	EXPECT_STREQ(mixed->FirstBlockChild()->GetKeyNameText(), "b1");
	EXPECT_STREQ(mixed->FirstBlockChild()->NextBlockSibling()->GetKeyNameText(), "b2");
	EXPECT_STREQ(mixed->FirstValueChild()->NextValueSibling()->GetKeyNameText(), "v2");
	KeyValues *b1 = mixed->LookupKey("b1");
	mixed->RemoveChild(b1);
	EXPECT_EQ(b1->NextSibling(), nullptr);
	EXPECT_EQ(mixed->LookupKey("b1"), nullptr);
	EXPECT_STREQ(mixed->FirstBlockChild()->GetKeyNameText(), "b2");
	b1->Destroy();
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
	EXPECT_STREQ(kv->ReadString("key"), "a//b");
	EXPECT_EQ(kv->FirstChild()->NextSibling(), nullptr);
}

TEST(KeyValues, TruncatedBlockReportsThePathOfKeys)
{
	CSpewCapture spew;
	bool ok = true;
	KVPtr kv = Load(ReadFixture("truncated.txt"), "truncated.txt", &ok);
	EXPECT_EQ(spew.DevText(),
			  "KeyValues Error: RecursiveLoadFromBuffer:  got EOF instead of keyname in file truncated.txt\n"
			  "a, \n");
	EXPECT_STREQ(kv->ReadString("b"), "c");
	EXPECT_FALSE(ok);

	// A slot left from a closed deeper block is starred.
	spew.Clear();
	KVPtr nested = Load("a { b { c d } e", "nested.txt");
	EXPECT_EQ(spew.DevText(), "KeyValues Error: RecursiveLoadFromBuffer:  got NULL key in file nested.txt\n"
							  "a, e, (*b*), \n");
	EXPECT_STREQ(nested->ReadString("b/c"), "d");
}

TEST(KeyValues, SyntaxErrorsKeepWhatParsed)
{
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
	KVPtr kv = Load("r { " + longName + " \"" + longValue + "\" }", "long.txt", &ok);
	EXPECT_FALSE(ok);
	EXPECT_NE(spew.DevText().find("KeyValues Error:  ReadToken overflow in file long.txt\n"), std::string::npos);
	KeyValues *child = kv->FirstChild();
	ASSERT_NE(child, nullptr);
	EXPECT_EQ(std::string(child->GetKeyNameText()), longName.substr(0, 1023));
	// The quoted value keeps 1023 characters without a report.
	EXPECT_EQ(std::string(child->ReadString()), longValue.substr(0, 1023));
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
		EXPECT_EQ(count, KeyValues::MAX_INCLUDE_DEPTH + 1);
		EXPECT_EQ(fs.OpenFiles(), 0);
	}
	{
		// Files that include themselves several times cannot multiply the work
		// without bound: one load reads at most 256 included files.
		fs.AddFile("dir/fan.txt", "#include \"fan.txt\"\n#include \"fan.txt\"\n#include \"fan.txt\"\n\"F\" { }\n");
		CSpewCapture spew;
		KVPtr kv(new KeyValues(""));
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
	EXPECT_NE(first.find("\t\"u64\"\t\t\"efcdab8967452301\"\n"), std::string::npos) << first;
	EXPECT_NE(first.find("\t\"tint\"\t\t\"255 128 0 200\"\n"), std::string::npos) << first;
	EXPECT_NE(first.find("\t\"wide\"\t\t\"w\xC3\xA9\"\n"), std::string::npos) << first;
	EXPECT_NE(first.find("\t\"half\"\t\t\"0.500000\"\n"), std::string::npos) << first;
	EXPECT_NE(first.find("\t\t\"deeper\"\n\t\t{\n\t\t\t\"leaf\"\t\t\"green leaf\"\n\t\t}\n"), std::string::npos)
		<< first;
	EXPECT_NE(first.find("\t\"odd\\\"name\"\t\t\"q\\\"v\"\n"), std::string::npos) << first;
	EXPECT_EQ(first.find("ptr"), std::string::npos);
	EXPECT_EQ(first.find("hollow"), std::string::npos);
	EXPECT_EQ(first.find("\"empty\""), std::string::npos);

	KVPtr again = Load(first, "again.txt", nullptr, true);
	EXPECT_EQ(Save(again), first);
	// The colour survives as text that reads back as the colour.
	EXPECT_EQ(again->ReadColor("tint"), Color(255, 128, 0, 200));
	EXPECT_STREQ(again->ReadString("odd\"name"), "q\"v");
	EXPECT_STREQ(again->ReadString("nested/deeper/leaf"), "green leaf");
	EXPECT_EQ(again->ReadInt("nested/n"), -7);
}

TEST(KeyValues, SaveAndReadFilesThroughTheFileSystem)
{
	CMemoryFileSystem fs;
	fs.SetReadAlignment(512);
	KVPtr kv(new KeyValues("Saved", "a", 1, "b", 2));
	EXPECT_TRUE(kv->SaveToFile(&fs, "out/saved.txt", "MOD"));
	EXPECT_EQ(fs.FileContents("out/saved.txt", "MOD"), "\"Saved\"\n{\n\t\"a\"\t\t\"1\"\n\t\"b\"\t\t\"2\"\n}\n");

	KVPtr loaded(new KeyValues(""));
	EXPECT_TRUE(loaded->ReadFromFile(&fs, "out/saved.txt", "MOD"));
	EXPECT_EQ(loaded->ReadInt("b"), 2);
	EXPECT_EQ(fs.LastReadBufferSize(), 512u);
	EXPECT_EQ(fs.LiveReadBuffers(), 0);
	EXPECT_EQ(fs.OpenFiles(), 0);

	// Missing files: false and no message on reading; a message on saving.
	{
		CSpewCapture spew;
		KVPtr missing(new KeyValues("m"));
		EXPECT_FALSE(missing->ReadFromFile(&fs, "nope.txt", "GAME"));
		EXPECT_EQ(spew.Text(), "");
		fs.SetReadOnly(true);
		EXPECT_FALSE(kv->SaveToFile(&fs, "ro.txt", nullptr));
		EXPECT_EQ(spew.DevText(), "KeyValues::SaveToFile: couldn't open file \"ro.txt\" in path \"NULL\".\n");
		fs.SetReadOnly(false);
	}

	// A write that fails is not reported as success.
	fs.SetWriteLimit(10);
	EXPECT_FALSE(kv->SaveToFile(&fs, "full.txt", "MOD"));
}

TEST(KeyValues, BinaryFormRoundTrips)
{
	KVPtr kv = Load(ReadFixture("roundtrip.txt"), "roundtrip.txt");
	kv->WriteUint64("u64", 0x89abcdefu, 0x01234567u);
	kv->WriteColor("tint", Color(1, 2, 3, 4));
	kv->WriteFloat("neg", -2.25f);
	kv->WriteWideString("wide", u"lost");
	KVPtr two = Load("\"A\" { \"x\" \"1\" } \"B\" { \"y\" \"text\" }");

	CUtlByteBuffer buf;
	ASSERT_TRUE(kv->WriteBinary(buf));
	KVPtr back(new KeyValues(""));
	ASSERT_TRUE(back->ReadBinary(buf));
	EXPECT_STREQ(back->GetKeyNameText(), "RoundTripRoot");
	EXPECT_EQ(back->ReadInt("count"), 42);
	EXPECT_FLOAT_EQ(back->ReadFloat("ratio"), 0.25f);
	EXPECT_FLOAT_EQ(back->ReadFloat("neg"), -2.25f);
	EXPECT_EQ(back->ReadUint64("u64"), 0x0123456789abcdefull);
	EXPECT_EQ(back->ReadColor("tint"), Color(1, 2, 3, 4));
	EXPECT_STREQ(back->ReadString("nested/deeper/leaf"), "green leaf");
	EXPECT_STREQ(back->FirstChild()->NextSibling()->NextSibling()->NextSibling()->ReadString(), "first");
	// The binary form carries no wide text.
	EXPECT_EQ(back->GetValueType("wide"), KeyValues::TYPE_WSTRING);
	EXPECT_EQ(std::u16string(back->ReadWideString("wide")), u"");
	// An empty block comes back empty (no phantom child).
	EXPECT_TRUE(back->IsEmpty("hollow"));
	EXPECT_EQ(back->LookupKey("hollow")->FirstChild(), nullptr);

	// Writing again gives the same bytes.
	CUtlByteBuffer again;
	ASSERT_TRUE(back->WriteBinary(again));
	ASSERT_EQ(again.TellMaxPut(), buf.TellMaxPut());
	EXPECT_EQ(memcmp(again.Base(), buf.Base(), static_cast<size_t>(buf.TellMaxPut())), 0);

	// Keys after the root come along.
	CUtlByteBuffer twoBuf;
	ASSERT_TRUE(two->WriteBinary(twoBuf));
	KVPtr twoBack(new KeyValues(""));
	ASSERT_TRUE(twoBack->ReadBinary(twoBuf));
	ASSERT_NE(twoBack->NextSibling(), nullptr);
	EXPECT_STREQ(twoBack->NextSibling()->ReadString("y"), "text");
}

TEST(KeyValues, BinaryReaderRejectsBadInput)
{
	KVPtr kv = Load("\"R\" { \"a\" \"1\" \"s\" \"text\" \"b\" { \"c\" \"2\" } }");
	CUtlByteBuffer buf;
	ASSERT_TRUE(kv->WriteBinary(buf));

	// Every truncation fails without a crash and keeps what was read.
	for (int len = 0; len < buf.TellMaxPut(); ++len)
	{
		SCOPED_TRACE(len);
		CUtlByteBuffer cut(buf.Base(), len, CUtlByteBuffer::READ_ONLY);
		KVPtr back(new KeyValues(""));
		EXPECT_FALSE(back->ReadBinary(cut));
	}

	// Unknown type bytes and text buffers are refused.
	const unsigned char unknown[] = {9, 'x', 0, 8};
	CUtlByteBuffer bad(unknown, sizeof(unknown), CUtlByteBuffer::READ_ONLY);
	KVPtr back(new KeyValues(""));
	EXPECT_FALSE(back->ReadBinary(bad));
	CUtlByteBuffer text(0, 0, CUtlByteBuffer::TEXT_BUFFER);
	EXPECT_FALSE(kv->WriteBinary(text));
	EXPECT_FALSE(back->ReadBinary(text));

	// Nesting beyond the limit stops the read.
	std::string deep;
	for (int i = 0; i < 300; ++i)
		deep += std::string(1, '\0') + "k" + std::string(1, '\0');
	CUtlByteBuffer deepBuf(deep.data(), static_cast<int>(deep.size()), CUtlByteBuffer::READ_ONLY);
	CSpewCapture spew;
	KVPtr deepBack(new KeyValues(""));
	EXPECT_FALSE(deepBack->ReadBinary(deepBuf));
	EXPECT_EQ(spew.DevText(), "KeyValues::ReadBinary: blocks nested deeper than 256\n");
}

TEST(KeyValues, CopiesAreDeepAndIndependent)
{
	KVPtr kv = Load("\"CopySource\" { \"n\" \"3\" \"f\" \"0.5\" \"s\" { \"t\" \"x\" } } \"Next\" { \"y\" \"1\" }");
	kv->WriteWideString("w", u"wide");
	kv->WriteColor("c", Color(5, 6, 7, 8));

	KVPtr dup(kv->Duplicate());
	EXPECT_STREQ(dup->GetKeyNameText(), "CopySource");
	EXPECT_EQ(dup->NextSibling(), nullptr); // keys after it are not copied
	EXPECT_EQ(dup->ReadInt("n"), 3);
	EXPECT_EQ(dup->ReadColor("c"), Color(5, 6, 7, 8));
	kv->WriteString("s/t", "changed");
	EXPECT_STREQ(dup->ReadString("s/t"), "x");

	KVPtr copy(new KeyValues("old", "gone", 1));
	copy->CopyFrom(*kv);
	EXPECT_STREQ(copy->GetKeyNameText(), "CopySource");
	EXPECT_EQ(copy->LookupKey("gone"), nullptr);
	EXPECT_EQ(copy->ReadInt("n"), 3);
	EXPECT_FLOAT_EQ(copy->ReadFloat("f"), 0.5f);
	EXPECT_EQ(std::u16string(copy->ReadWideString("w")), u"wide");
	ASSERT_NE(copy->NextSibling(), nullptr);
	EXPECT_EQ(copy->NextSibling()->ReadInt("y"), 1);
	copy->CopyFrom(*copy); // onto itself: nothing is lost
	EXPECT_EQ(copy->ReadInt("n"), 3);
	copy->CopyFrom(*copy->LookupKey("s")); // from within its own tree
	EXPECT_STREQ(copy->GetKeyNameText(), "s");
	EXPECT_STREQ(copy->ReadString("t"), "changed");
	ASSERT_NE(copy->NextSibling(), nullptr); // the keys after "s" came along
	EXPECT_STREQ(copy->NextSibling()->GetKeyNameText(), "w");
	// An integer copied by CopyTree carries its text form too.
	KVPtr tree(new KeyValues("t"));
	tree->CopyTree(*kv->LookupKey("n"));
	EXPECT_EQ(tree->GetValueType(), KeyValues::TYPE_INT);
	EXPECT_EQ(tree->ReadInt(), 3);

	KVPtr target(new KeyValues("t"));
	kv->CopyChildren(target.get());
	EXPECT_STREQ(target->ReadString("s/t"), "changed");
	EXPECT_EQ(target->ReadInt("n"), 3);
}
