#!/usr/bin/env python3
"""The sample project holds only what the screens can show: every coded value of its rows is a row of
its lookup table, and every pipe a diameter and an occupation that the segment form offers."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sample_project  # noqa: E402

# The diameter rows of the segment form's pipe list (0 is "N.D."), and the step of its occupation slider.
FORM_DIAMETERS = {40, 50, 63, 80, 100, 110, 120, 150, 180}
OCCUPATION_STEP = 5


class SampleProjectTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.fixture = sample_project.sample_fixture("tecnico", "secret")
        cls.project = cls.fixture["project"]

    def test_coded_values_come_from_the_lookup_tables(self):
        tables = {name: {row.get("id") for row in reply["json"]["deco"]}
                  for name, reply in self.fixture["endpoints"]["getDeco"]["replies"].items()}
        checks = [  # lookup table, rows, member (absent: 0)
            ("DECO_NODE_TYPES", "nodes", "tipo"),
            ("DECO_ROUTE_PROP", "nodes", "prp"),
            ("DECO_ROUTE_TYPES", "route_details", "t"),
            ("DECO_ROUTE_PROP", "route_details", "prop"),
            ("DECO_ROUTE_STATUS", "route_details", "stat"),
            ("DECO_ROUTE_POSA", "route_details", "posa"),
            ("DECO_ROUTE_PAVI", "route_details", "pv"),
        ]
        for table, rows, member in checks:
            with self.subTest(table=table, member=member):
                values = {row.get(member, 0) for row in self.project[rows]}
                self.assertLessEqual(values, tables[table])

    def test_pipes_are_ones_the_segment_form_offers(self):
        pipes = [pipe for row in self.project["route_details"] for pipe in row.get("pipes", [])]
        self.assertTrue(pipes)
        self.assertLessEqual({diameter for _, diameter, _ in pipes}, FORM_DIAMETERS)
        self.assertEqual({occupation % OCCUPATION_STEP for _, _, occupation in pipes}, {0})
        sides = [side for row in self.project["nodes"] for side in row["pipes"]]
        self.assertLessEqual({side[k] for side in sides for k in side if k.startswith("dia")}, FORM_DIAMETERS)


if __name__ == "__main__":
    unittest.main(verbosity=2)
