// Reference program for the save-file round trips: the four save records as
// ISerializable classes, written and read with the runtime's BinaryFormatter.
//
//   mono SaveReference.exe cases                 list "NAME KIND SAME_BYTES" lines
//   mono SaveReference.exe write CASE FILE JSON  write case CASE to FILE and its
//                                                expected content to JSON
//   mono SaveReference.exe check CASE FILE       read FILE, exit 0 when it holds
//                                                exactly the content of CASE (a
//                                                newer build's case: read as that
//                                                build, with its extra members)
//
// Compile with: mcs -out:Tarnhold.exe SaveReference.cs (the assembly name
// "Tarnhold" with version 0.0.0.0 is the library our own writer names).
using System;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using System.Text;

namespace SaveData {

// A library name other than the writer's own, set for the "other library" cases.
static class Library {
    public static string overrideName;
    public static void Apply(SerializationInfo info) {
        if (overrideName != null) info.AssemblyName = overrideName;
    }
}

[Serializable]
public class PlayerData : ISerializable {
    public int coins;
    public float skinColorValue;
    public float hairColorValue;
    public bool loaded;
    public PlayerData() {}
    protected PlayerData(SerializationInfo info, StreamingContext context) {
        coins = (int)info.GetValue("coins", typeof(int));
        skinColorValue = (float)info.GetValue("skinColorValue", typeof(float));
        hairColorValue = (float)info.GetValue("hairColorValue", typeof(float));
    }
    public void GetObjectData(SerializationInfo info, StreamingContext context) {
        info.AddValue("coins", coins);
        info.AddValue("skinColorValue", skinColorValue);
        info.AddValue("hairColorValue", hairColorValue);
        Library.Apply(info);
    }
}

[Serializable]
public class CorvaneLevelScores : ISerializable {
    public List<int> corvaneLevelScores;
    public bool loaded;
    public CorvaneLevelScores() {}
    protected CorvaneLevelScores(SerializationInfo info, StreamingContext context) {
        corvaneLevelScores = (List<int>)info.GetValue("corvaneLevelScores", typeof(List<int>));
    }
    public void GetObjectData(SerializationInfo info, StreamingContext context) {
        info.AddValue("corvaneLevelScores", corvaneLevelScores);
        Library.Apply(info);
    }
}

[Serializable]
public class CorvaneCollectiveScores : ISerializable {
    public List<List<int>> corvaneCollectiveScores;
    public bool loaded;
    public CorvaneCollectiveScores() {}
    protected CorvaneCollectiveScores(SerializationInfo info, StreamingContext context) {
        corvaneCollectiveScores =
            (List<List<int>>)info.GetValue("corvaneCollectiveScores", typeof(List<List<int>>));
    }
    public void GetObjectData(SerializationInfo info, StreamingContext context) {
        info.AddValue("corvaneCollectiveScores", corvaneCollectiveScores);
        Library.Apply(info);
    }
}

[Serializable]
public class CorvaneTutorial : ISerializable {
    public int corvaneTutorialMessageAt;
    public bool corvaneTutorialEnabled;
    public bool loaded;
    public CorvaneTutorial() {}
    protected CorvaneTutorial(SerializationInfo info, StreamingContext context) {
        corvaneTutorialMessageAt = (int)info.GetValue("corvaneTutorialMessageAt", typeof(int));
        corvaneTutorialEnabled = (bool)info.GetValue("corvaneTutorialEnabled", typeof(bool));
    }
    public void GetObjectData(SerializationInfo info, StreamingContext context) {
        info.AddValue("corvaneTutorialMessageAt", corvaneTutorialMessageAt);
        info.AddValue("corvaneTutorialEnabled", corvaneTutorialEnabled);
        Library.Apply(info);
    }
}

// Binds every recorded class name to this program's class of that name,
// whatever library the stream names; `readAs` stands another class in for
// a name (a newer build's record, for the cases of records that grow).
public sealed class VersionDeserializationBinder : SerializationBinder {
    public static Dictionary<string, Type> readAs = new Dictionary<string, Type>();
    public override Type BindToType(string assemblyName, string typeName) {
        if (!string.IsNullOrEmpty(assemblyName) && !string.IsNullOrEmpty(typeName)) {
            Type other;
            if (readAs.TryGetValue(typeName, out other)) return other;
            return Type.GetType(String.Format("{0}, {1}", typeName, Assembly.GetExecutingAssembly().FullName));
        }
        return null;
    }
}

// A record as another build has it, written under the record's class name.
public interface IOtherBuild {
    object Current();  // the record as this build reads it
    string Extra();    // the members this build does not know, as text
}

}  // namespace SaveData

// The records of a build with a member fewer.
namespace SaveData.Older {

[Serializable]
public class PlayerData : ISerializable, IOtherBuild {
    public int coins;
    public float skinColorValue;
    public PlayerData() {}
    protected PlayerData(SerializationInfo info, StreamingContext context) {
        coins = info.GetInt32("coins");
        skinColorValue = info.GetSingle("skinColorValue");
    }
    public void GetObjectData(SerializationInfo info, StreamingContext context) {
        info.FullTypeName = "SaveData.PlayerData";
        info.AddValue("coins", coins);
        info.AddValue("skinColorValue", skinColorValue);
    }
    public object Current() {
        var p = new SaveData.PlayerData();
        p.coins = coins; p.skinColorValue = skinColorValue;
        return p;
    }
    public string Extra() { return ""; }
}

[Serializable]
public class CorvaneTutorial : ISerializable, IOtherBuild {
    public int corvaneTutorialMessageAt;
    public CorvaneTutorial() {}
    protected CorvaneTutorial(SerializationInfo info, StreamingContext context) {
        corvaneTutorialMessageAt = info.GetInt32("corvaneTutorialMessageAt");
    }
    public void GetObjectData(SerializationInfo info, StreamingContext context) {
        info.FullTypeName = "SaveData.CorvaneTutorial";
        info.AddValue("corvaneTutorialMessageAt", corvaneTutorialMessageAt);
    }
    public object Current() {
        var t = new SaveData.CorvaneTutorial();
        t.corvaneTutorialMessageAt = corvaneTutorialMessageAt;
        return t;
    }
    public string Extra() { return ""; }
}

}  // namespace SaveData.Older

// The records of a build with members more: a number, a string and a list.
namespace SaveData.Newer {

[Serializable]
public class PlayerData : ISerializable, IOtherBuild {
    public int coins;
    public float skinColorValue;
    public float hairColorValue;
    public int gems;
    public string hatName;
    public List<int> unlockedHats;
    public PlayerData() {}
    protected PlayerData(SerializationInfo info, StreamingContext context) {
        coins = info.GetInt32("coins");
        skinColorValue = info.GetSingle("skinColorValue");
        hairColorValue = info.GetSingle("hairColorValue");
        gems = info.GetInt32("gems");
        hatName = info.GetString("hatName");
        unlockedHats = (List<int>)info.GetValue("unlockedHats", typeof(List<int>));
    }
    public void GetObjectData(SerializationInfo info, StreamingContext context) {
        info.FullTypeName = "SaveData.PlayerData";
        info.AddValue("coins", coins);
        info.AddValue("skinColorValue", skinColorValue);
        info.AddValue("hairColorValue", hairColorValue);
        info.AddValue("gems", gems);
        info.AddValue("hatName", hatName);
        info.AddValue("unlockedHats", unlockedHats);
    }
    public object Current() {
        var p = new SaveData.PlayerData();
        p.coins = coins; p.skinColorValue = skinColorValue; p.hairColorValue = hairColorValue;
        return p;
    }
    public string Extra() {
        return "gems=" + gems + " hatName=" + hatName + " unlockedHats=" + SaveReference.Program.L(unlockedHats);
    }
}

[Serializable]
public class CorvaneLevelScores : ISerializable, IOtherBuild {
    public List<int> corvaneLevelScores;
    public int corvaneOpenWatersBest;
    public CorvaneLevelScores() {}
    protected CorvaneLevelScores(SerializationInfo info, StreamingContext context) {
        corvaneLevelScores = (List<int>)info.GetValue("corvaneLevelScores", typeof(List<int>));
        corvaneOpenWatersBest = info.GetInt32("corvaneOpenWatersBest");
    }
    public void GetObjectData(SerializationInfo info, StreamingContext context) {
        info.FullTypeName = "SaveData.CorvaneLevelScores";
        info.AddValue("corvaneLevelScores", corvaneLevelScores);
        info.AddValue("corvaneOpenWatersBest", corvaneOpenWatersBest);
    }
    public object Current() {
        var s = new SaveData.CorvaneLevelScores();
        s.corvaneLevelScores = corvaneLevelScores;
        return s;
    }
    public string Extra() { return "corvaneOpenWatersBest=" + corvaneOpenWatersBest; }
}

}  // namespace SaveData.Newer

namespace SaveReference {

using SaveData;

class Case {
    public string name;
    public string kind;
    public bool sameBytes;      // our writer must produce Mono's bytes for this content
    public string library;      // library name written instead of the program's own
    public Func<object> make;
}

public static class Program {
    internal static List<int> Ints(params int[] v) { return new List<int>(v); }

    // A list whose capacity exceeds its count and whose change counter is not 0.
    static List<int> Spare(int capacity, params int[] v) {
        var l = new List<int>(capacity);
        foreach (int x in v) l.Add(x);
        l.Add(-1);
        l.RemoveAt(l.Count - 1);
        return l;
    }

    static List<List<int>> Rows(params List<int>[] rows) { return new List<List<int>>(rows); }

    static List<int> Row(int a, int b, int c, int d, int e) { return Ints(a, b, c, d, e, a + b + c + d + e); }

    static List<List<int>> SevenRows() {
        return Rows(Row(2400, 2900, 3900, 4800, 6000), Row(2400, 2900, 3900, 4800, 0),
                    Row(2400, 2900, 3900, 0, 0), Row(2400, 2900, 0, 0, 0), Row(2400, 1800, 0, 0, 0),
                    Row(2400, 0, 0, 0, 0), Row(1500, 0, 0, 0, 0));
    }

    static PlayerData Player(int coins, float skin, float hair) {
        var p = new PlayerData();
        p.coins = coins; p.skinColorValue = skin; p.hairColorValue = hair;
        return p;
    }
    static CorvaneLevelScores Scores(List<int> l) { var s = new CorvaneLevelScores(); s.corvaneLevelScores = l; return s; }
    static CorvaneCollectiveScores Table(List<List<int>> l) {
        var s = new CorvaneCollectiveScores(); s.corvaneCollectiveScores = l; return s;
    }
    static CorvaneTutorial Tutorial(int at, bool enabled) {
        var t = new CorvaneTutorial(); t.corvaneTutorialMessageAt = at; t.corvaneTutorialEnabled = enabled; return t;
    }

    static Case C(string name, string kind, bool same, Func<object> make, string library = null) {
        return new Case { name = name, kind = kind, sameBytes = same, make = make, library = library };
    }

    static readonly Case[] cases = {
        C("player", "PlayerData", true, () => Player(1250, 0.25f, 0.8125f)),
        C("player_zero", "PlayerData", true, () => Player(0, 0f, 0f)),
        C("player_extremes", "PlayerData", true, () => Player(int.MinValue, -1.5e-7f, 3e38f)),
        C("player_other_version", "PlayerData", false, () => Player(7, 0.5f, 0.5f),
          "Tarnhold, Version=1.2.3.4, Culture=neutral, PublicKeyToken=null"),
        C("scores", "CorvaneLevelScores", true, () => Scores(Ints(1600, 2950, 0, 0, 0, 0))),
        C("scores_short", "CorvaneLevelScores", true, () => Scores(Ints(1800, 1700))),
        C("scores_absent", "CorvaneLevelScores", true, () => Scores(null)),
        C("scores_empty", "CorvaneLevelScores", true, () => Scores(new List<int>())),
        C("scores_spare_capacity", "CorvaneLevelScores", false, () => Scores(Spare(16, 1700, 1800, 2300))),
        C("scores_other_library", "CorvaneLevelScores", false, () => Scores(Ints(1, 2, 3, 4, 5, 6)),
          "Assembly-CSharp, Version=3.0.0.0, Culture=neutral, PublicKeyToken=null"),
        C("table_seven_rows", "CorvaneCollectiveScores", true, () => Table(SevenRows())),
        C("table_one_row", "CorvaneCollectiveScores", true, () => Table(Rows(Row(1700, 0, 0, 0, 0)))),
        C("table_absent", "CorvaneCollectiveScores", true, () => Table(null)),
        C("table_empty", "CorvaneCollectiveScores", true, () => Table(new List<List<int>>())),
        C("table_empty_rows", "CorvaneCollectiveScores", true,
          () => Table(Rows(Ints(), Row(1, 2, 3, 4, 5), Ints(), new List<int>()))),
        C("table_spare_capacity", "CorvaneCollectiveScores", false, () => {
            var t = new List<List<int>>(4);  // two null slots: ObjectNullMultiple256
            t.Add(Spare(9, 5, 6)); t.Add(Row(1, 1, 1, 1, 1));
            return Table(t);
        }),
        C("table_null_run_long", "CorvaneCollectiveScores", false, () => {
            var t = new List<List<int>>(300);  // 299 null slots: ObjectNullMultiple
            t.Add(Row(9, 9, 9, 9, 9));
            return Table(t);
        }),
        C("table_null_single", "CorvaneCollectiveScores", false, () => {
            var t = new List<List<int>>(3);  // one null slot: ObjectNull
            t.Add(Row(1, 0, 0, 0, 0)); t.Add(Row(2, 0, 0, 0, 0));
            return Table(t);
        }),
        C("table_other_version", "CorvaneCollectiveScores", false, () => Table(SevenRows()),
          "Tarnhold, Version=9.9.9.9, Culture=neutral, PublicKeyToken=null"),
        C("tutorial", "CorvaneTutorial", true, () => Tutorial(4, true)),
        C("tutorial_zero", "CorvaneTutorial", true, () => Tutorial(0, false)),
        // Records of builds with a member fewer (read with defaults) and more
        // (kept when written back: "check" reads them as the newer build).
        C("player_member_fewer", "PlayerData", false, () => {
            var p = new SaveData.Older.PlayerData(); p.coins = 4200; p.skinColorValue = 0.5f; return p;
        }),
        C("tutorial_member_fewer", "CorvaneTutorial", false, () => {
            var t = new SaveData.Older.CorvaneTutorial(); t.corvaneTutorialMessageAt = 3; return t;
        }),
        C("player_members_more", "PlayerData", false, () => {
            var p = new SaveData.Newer.PlayerData();
            p.coins = 4200; p.skinColorValue = 0.25f; p.hairColorValue = 0.75f;
            p.gems = 7; p.hatName = "tricorn"; p.unlockedHats = Ints(3, 1, 4);
            return p;
        }),
        C("scores_member_more", "CorvaneLevelScores", false, () => {
            var s = new SaveData.Newer.CorvaneLevelScores();
            s.corvaneLevelScores = Ints(1600, 2950); s.corvaneOpenWatersBest = 8125;
            return s;
        }),
    };

    static Case Find(string name) {
        foreach (var c in cases) if (c.name == name) return c;
        throw new ArgumentException("unknown case " + name);
    }

    static BinaryFormatter Formatter() {
        var f = new BinaryFormatter();
        f.Binder = new VersionDeserializationBinder();
        return f;
    }

    // Round-trip text of a float. The cases use floats whose 7-digit form
    // reads back exactly, so the text names the same number as the shortest
    // form "tarnhold-tool save dump" prints; whole values get ".0", as a
    // JSON comparison tells whole numbers from fractions.
    static string F(float v) {
        string s = v.ToString("R", CultureInfo.InvariantCulture);
        return s.IndexOfAny(new[] { '.', 'E', 'e' }) < 0 ? s + ".0" : s;
    }
    static string B(bool v) { return v ? "true" : "false"; }
    internal static string L(List<int> l) {
        if (l == null) return "null";
        var parts = new List<string>();
        foreach (int x in l) parts.Add(x.ToString(CultureInfo.InvariantCulture));
        return "[" + string.Join(", ", parts) + "]";
    }

    // The content of a record in the JSON form of "tarnhold-tool save dump":
    // what this build reads of it.
    static string Json(object record) {
        if (record is IOtherBuild) record = ((IOtherBuild)record).Current();
        var sb = new StringBuilder();
        if (record is PlayerData) {
            var p = (PlayerData)record;
            sb.AppendFormat(CultureInfo.InvariantCulture, "{{\"kind\": \"PlayerData\", \"coins\": {0}, \"skinColorValue\": {1}, \"hairColorValue\": {2}}}",
                            p.coins, F(p.skinColorValue), F(p.hairColorValue));
        } else if (record is CorvaneLevelScores) {
            sb.Append("{\"kind\": \"CorvaneLevelScores\", \"corvaneLevelScores\": " + L(((CorvaneLevelScores)record).corvaneLevelScores) + "}");
        } else if (record is CorvaneCollectiveScores) {
            var rows = ((CorvaneCollectiveScores)record).corvaneCollectiveScores;
            string text = "null";
            if (rows != null) {
                var parts = new List<string>();
                foreach (var r in rows) parts.Add(L(r));
                text = "[" + string.Join(", ", parts) + "]";
            }
            sb.Append("{\"kind\": \"CorvaneCollectiveScores\", \"corvaneCollectiveScores\": " + text + "}");
        } else {
            var t = (CorvaneTutorial)record;
            sb.AppendFormat(CultureInfo.InvariantCulture, "{{\"kind\": \"CorvaneTutorial\", \"corvaneTutorialMessageAt\": {0}, \"corvaneTutorialEnabled\": {1}}}",
                            t.corvaneTutorialMessageAt, B(t.corvaneTutorialEnabled));
        }
        return sb.ToString();
    }

    static string Extra(object record) {
        string extra = record is IOtherBuild ? ((IOtherBuild)record).Extra() : "";
        return extra == "" ? "" : " " + extra;
    }

    static int Main(string[] args) {
        try {
            if (args.Length == 1 && args[0] == "cases") {
                foreach (var c in cases) Console.WriteLine(c.name + " " + c.kind + " " + (c.sameBytes ? "1" : "0"));
                return 0;
            }
            if (args.Length == 4 && args[0] == "write") {
                var c = Find(args[1]);
                Library.overrideName = c.library;
                object record = c.make();
                using (var s = File.Create(args[2])) Formatter().Serialize(s, record);
                File.WriteAllText(args[3], Json(record) + "\n");
                return 0;
            }
            if (args.Length == 3 && args[0] == "check") {
                var c = Find(args[1]);
                object expected = c.make();
                // A newer build's record is read back as that build: what it
                // stored must still be there.
                if (expected is IOtherBuild && ((IOtherBuild)expected).Extra() != "")
                    VersionDeserializationBinder.readAs["SaveData." + c.kind] = expected.GetType();
                object read;
                using (var s = File.OpenRead(args[2])) read = Formatter().Deserialize(s);
                if (read.GetType().Name != c.kind) {
                    Console.Error.WriteLine("check " + c.name + ": root is " + read.GetType().FullName);
                    return 1;
                }
                string want = Json(expected) + Extra(expected), got = Json(read) + Extra(read);
                if (want != got) {
                    Console.Error.WriteLine("check " + c.name + ": read  " + got);
                    Console.Error.WriteLine("check " + c.name + ": wanted " + want);
                    return 1;
                }
                return 0;
            }
            Console.Error.WriteLine("usage: SaveReference.exe cases | write CASE FILE JSON | check CASE FILE");
            return 2;
        } catch (Exception e) {
            Console.Error.WriteLine("SaveReference: " + e);
            return 1;
        }
    }
}

}  // namespace SaveReference
