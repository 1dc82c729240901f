"""Show templates and saved venue plans through the host."""

import json
import os
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import tembrin_host  # noqa: E402

SHOW = {"version": 1, "fixtures": [{"id": 1}], "scenes": [], "executors": [{"cues": [1]}, {"cues": []}]}


class TemplatesTest(unittest.TestCase):
    def setUp(self):
        self.host = tembrin_host.Host()
        self.folder = os.path.join(self.host.data_dir, "templates")

    def tearDown(self):
        self.host.close()

    def test_names_are_sanitised_and_reach_one_file(self):
        self.assertEqual(self.host.call("save_template", {"name": "  Soirée: DJ  ", "show": SHOW}),
                         "Soirée DJ")
        self.assertTrue(os.path.exists(os.path.join(self.folder, "Soirée DJ.tembrin")))
        self.assertEqual(self.host.call("load_template", {"name": "Soirée/DJ"}), SHOW)
        long_name = "x" * 70
        self.assertEqual(self.host.call("save_template", {"name": long_name, "show": SHOW}), "x" * 60)
        self.assertEqual(self.host.call("load_template", {"name": long_name}), SHOW)
        for bad in ["...", "   "]:
            for cmd, args in [("save_template", {"name": bad, "show": SHOW}),
                              ("load_template", {"name": bad}), ("delete_template", {"name": bad})]:
                self.assertEqual(self.host.error(cmd, args), "Donne un nom au modèle.")
        self.assertIsNone(self.host.call("delete_template", {"name": "Soirée DJ"}))
        self.assertEqual(self.host.error("delete_template", {"name": "Soirée DJ"}),
                         "No such file or directory (os error 2)")

    def test_listing_order_counts_and_skips(self):
        self.assertEqual(self.host.call("list_templates"), [])
        for name in ["b", "A", "a", "Été", "ete"]:
            self.host.call("save_template", {"name": name, "show": SHOW})
        with open(os.path.join(self.folder, "x.json"), "w") as f:
            f.write("{}")
        with open(os.path.join(self.folder, "x.TEMBRIN"), "w") as f:
            f.write("{}")
        with open(os.path.join(self.folder, "bad.tembrin"), "w") as f:
            f.write("not json")
        with open(os.path.join(self.folder, "empty.tembrin"), "w") as f:
            f.write("[]")
        rows = self.host.call("list_templates")
        names = [r["name"] for r in rows]
        self.assertEqual(sorted(names[:2]), ["A", "a"])
        self.assertEqual(names[2:], ["b", "empty", "ete", "Été"])
        row = rows[0]
        self.assertEqual(list(row.keys()), ["name", "fixtures", "scenes", "executors", "time"])
        self.assertEqual((row["fixtures"], row["scenes"], row["executors"]), (1, 0, 1))
        empty = rows[names.index("empty")]
        self.assertEqual((empty["fixtures"], empty["scenes"], empty["executors"]), (0, 0, 0))

    def test_load_refuses_what_is_not_a_show(self):
        os.makedirs(self.folder)
        with open(os.path.join(self.folder, "v2.tembrin"), "w") as f:
            json.dump({"version": 2, "fixtures": []}, f)
        self.assertEqual(self.host.error("load_template", {"name": " v2 "}), "Le modèle «  v2  » est illisible.")
        self.assertTrue(self.host.error("load_template", {"name": "absent"}).startswith("Lecture impossible ("))
        self.assertFalse(os.path.exists(os.path.join(self.host.data_dir, "autosaves")))


class PlansTest(unittest.TestCase):
    def test_round_trip_and_damaged_file(self):
        with tembrin_host.Host() as host:
            path = os.path.join(host.data_dir, "plans.json")
            self.assertEqual(host.call("get_plans"), [])
            self.assertIsNone(host.call("set_plans", {"plans": []}))
            with open(path) as f:
                self.assertEqual(f.read(), "[]")
            plans = [{"name": "Salle", "w": 12.5, "items": [1, 2.0]}]
            host.call("set_plans", {"plans": plans})
            self.assertEqual(host.raw("get_plans"), '{"ok":[{"items":[1,2.0],"name":"Salle","w":12.5}]}')
            with open(path, "w") as f:
                f.write('{"a": 1}')
            self.assertEqual(host.call("get_plans"), {"a": 1})
            with open(path, "w") as f:
                f.write("nope")
            self.assertEqual(host.call("get_plans"), [])
            os.remove(path)
            os.mkdir(path)
            err = host.error("set_plans", {"plans": []})
            self.assertTrue(err.endswith(")") and "os error" in err and not err.startswith("Écriture"), err)


if __name__ == "__main__":
    tembrin_host.main()
