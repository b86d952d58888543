-- The survey project of the form tests, written again before every case. Statements end with ";" at
-- the end of a line. Codes tell the record's part in the tests.

insert into net_reference (pkid, code, descr, dt_load, workmode, status, editmode)
    values (31, 'PRJ31', 'Rilievo schede', '2024-02-01 09:00:00', 0, 0, 0);
insert into sync_metadata (mapsOffline, last_role) values ('Y', 'VIEW');

-- Lookup lists as the server sends them; "<Selezionare>" is the row of no choice.
insert into deco_node_types (pkid, descr) values (0, '<Selezionare>');
insert into deco_node_types (pkid, descr) values (1, 'POZZETTO 76X40');
insert into deco_node_types (pkid, descr) values (2, 'POZZETTO GENERICO CON MARKER');
insert into deco_node_types (pkid, descr) values (3, 'POZZETTO ALTRI');
insert into deco_node_types (pkid, descr) values (4, 'POZZETTO 125X80');
insert into deco_node_types (pkid, descr) values (18, 'EDIFICIO');
insert into deco_node_types (pkid, descr) values (20, 'ANNOTAZIONE');
insert into deco_node_types (pkid, descr) values (21, 'CHIUSINO');
insert into deco_route_prop (pkid, descr) values (0, '<Selezionare>');
insert into deco_route_prop (pkid, descr) values (1, 'PUBBLICA');
insert into deco_route_prop (pkid, descr) values (2, 'PRIVATA');
insert into deco_route_types (pkid, descr, attr1) values (0, 'NON DEFINITO', NULL);
insert into deco_route_types (pkid, descr, attr1) values (5, 'RETE ED AEREA', 'AEREO');
insert into deco_route_types (pkid, descr, attr1) values (6, 'RETE ED INTERRATA', 'INTERRATO');
insert into deco_route_types (pkid, descr, attr1) values (7, 'TRINCEA', 'INTERRATO');
insert into deco_route_posa (pkid, descr) values (0, '<Selezionare>');
insert into deco_route_posa (pkid, descr) values (1, 'SU PALO');
insert into deco_route_posa (pkid, descr) values (2, 'A PARETE');
insert into deco_route_status (pkid, descr) values (0, '<Selezionare>');
insert into deco_route_status (pkid, descr) values (1, 'BUONO');
insert into deco_route_status (pkid, descr) values (2, 'DA RIPRISTINARE');
insert into DECO_ROUTE_PAVI (pkid, descr) values (0, '<Selezionare>');
insert into DECO_ROUTE_PAVI (pkid, descr) values (1, 'ASFALTO');

-- A project node with every column filled, an owner that the owner list lacks, a photo flag and a
-- stored dimensions text that the form does not show.
insert into nodes (code, node_type, node_schema, lunghezza_cm, altezza_cm, profondita_cm, diameter_cm,
    obstructed, notes, nome, indirizzo, civico, ziv_type, photo_ok, notes_on_map, aperto, utilizzab, stato,
    prop, dim_poz, source, created, id_master, dt_master, dt_local, geom, xmin, ymin, xmax, ymax)
    values ('N_PRJ', 1, 2, 120, 80, 0, 40, 0, 'nota', '', 'Via Po', '12', 1, 1, 1, 0, 2, 'OK', 3,
    '120x80', 0, 0, 1001, '2024-01-31 10:00:00', '2024-01-31 10:00:00',
    '{"type":"Point","coordinates":[1262000.000,5544000.000]}', 1262000, 5544000, 1262000, 5544000);
-- A device node of the type that asks "Aperto ?".
insert into nodes (code, node_type, aperto, source, created, id_master, dt_local, geom, xmin, ymin, xmax, ymax)
    values ('N_DEV', 21, 2, 1, 1, 0, '2024-01-31 10:00:00',
    '{"type":"Point","coordinates":[1262040.000,5544000.000]}', 1262040, 5544000, 1262040, 5544000);
-- A project node of a type no longer in the list, with values the form cannot show.
insert into nodes (code, node_type, profondita_cm, obstructed, aperto, notes_on_map, source, created,
    id_master, dt_local, geom, xmin, ymin, xmax, ymax)
    values ('N_RETIRED', 99, -1, 2, 7, 1, 0, 0, 1002, '2024-01-31 10:00:00',
    '{"type":"Point","coordinates":[1262080.000,5544000.000]}', 1262080, 5544000, 1262080, 5544000);
-- A device node with a mandatory size left empty.
insert into nodes (code, node_type, source, created, id_master, dt_local, geom, xmin, ymin, xmax, ymax)
    values ('N_SIZE', 2, 1, 1, 0, '2024-01-31 10:00:00',
    '{"type":"Point","coordinates":[1262120.000,5544000.000]}', 1262120, 5544000, 1262120, 5544000);
-- Two device nodes at the ends of a device segment.
insert into nodes (code, node_type, source, created, id_master, dt_local, geom, xmin, ymin, xmax, ymax)
    values ('N_END_A', 1, 1, 1, 0, '2024-01-31 10:00:00',
    '{"type":"Point","coordinates":[1262000.000,5544040.000]}', 1262000, 5544040, 1262000, 5544040);
insert into nodes (code, node_type, source, created, id_master, dt_local, geom, xmin, ymin, xmax, ymax)
    values ('N_END_B', 1, 1, 1, 0, '2024-01-31 10:00:00',
    '{"type":"Point","coordinates":[1262040.000,5544040.000]}', 1262040, 5544040, 1262040, 5544040);
-- A building.
insert into nodes (code, node_type, nome, source, created, id_master, dt_local, geom, xmin, ymin, xmax, ymax)
    values ('N_BUILDING', 18, '8', 1, 1, 0, '2024-01-31 10:00:00',
    '{"type":"Point","coordinates":[1262160.000,5544000.000]}', 1262160, 5544000, 1262160, 5544000);

-- Segments. S_PRJ: a public underground project segment with two pipes.
insert into segments (code, node_a, node_b, geom, xmin, ymin, xmax, ymax, id_master, created, dt_local)
    values ('S_PRJ', NULL, NULL,
    '{"type":"MultiLineString","coordinates":[[[1262000.0,5544100.0],[1262040.0,5544100.0]]]}',
    1262000, 5544100, 1262040, 5544100, 2001, 0, '2024-01-31 10:00:00');
insert into segment_details (code, segment_type, proprietario, status, numero_cav, numero_cav_orig,
    diameter_cm, occupation, obstruction_cm, diam_testa, notes, nome, notes_on_map, fk_pavi, sondata,
    utilizzab, fruibilit, fl_tecnologica, posa_area, source, id_master, dt_master, dt_local)
    values ('S_PRJ', 6, 1, 1, 2, 3, 7, 8, 9, 10, 'vecchia', 'NomeS', 1, 1, 2, 1, 'F', 1, 0, 0, 2001,
    '2024-01-31 10:00:00', '2024-01-31 10:00:00');
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_PRJ', 0, 50, 30);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_PRJ', 1, 63, 0);
-- S_DEV: an aerial device segment between two device nodes.
insert into segments (code, node_a, node_b, geom, xmin, ymin, xmax, ymax, id_master, created, dt_local)
    values ('S_DEV', 'N_END_A', 'N_END_B',
    '{"type":"MultiLineString","coordinates":[[[1262000.0,5544040.0],[1262040.0,5544040.0]]]}',
    1262000, 5544040, 1262040, 5544040, NULL, 1, '2024-01-31 10:00:00');
insert into segment_details (code, segment_type, proprietario, status, numero_cav, posa_area, source, dt_local)
    values ('S_DEV', 5, 2, 1, -1, 1, 1, '2024-01-31 10:00:00');
-- S_FOUR: a private underground device segment with four pipes.
insert into segments (code, geom, xmin, ymin, xmax, ymax, id_master, created, dt_local)
    values ('S_FOUR', '{"type":"MultiLineString","coordinates":[[[1262000.0,5544200.0],[1262040.0,5544200.0]]]}',
    1262000, 5544200, 1262040, 5544200, NULL, 1, '2024-01-31 10:00:00');
insert into segment_details (code, segment_type, proprietario, status, numero_cav, numero_cav_orig, source, dt_local)
    values ('S_FOUR', 7, 2, 1, 4, 4, 1, '2024-01-31 10:00:00');
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_FOUR', 0, 40, 10);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_FOUR', 1, 40, 20);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_FOUR', 2, 40, 30);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_FOUR', 3, 40, 40);
-- S_ND: two pipes, the second without a diameter.
insert into segments (code, geom, xmin, ymin, xmax, ymax, id_master, created, dt_local)
    values ('S_ND', '{"type":"MultiLineString","coordinates":[[[1262000.0,5544300.0],[1262040.0,5544300.0]]]}',
    1262000, 5544300, 1262040, 5544300, NULL, 1, '2024-01-31 10:00:00');
insert into segment_details (code, segment_type, proprietario, status, numero_cav, source, dt_local)
    values ('S_ND', 7, 2, 1, 2, 1, '2024-01-31 10:00:00');
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_ND', 0, 40, 0);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_ND', 1, 0, 0);
-- S_MANY: a changed segment whose stored count is above the form's twelve rows; pipe 12 is a
-- diameter outside the list.
insert into segments (code, geom, xmin, ymin, xmax, ymax, id_master, created, dt_local)
    values ('S_MANY', '{"type":"MultiLineString","coordinates":[[[1262000.0,5544400.0],[1262040.0,5544400.0]]]}',
    1262000, 5544400, 1262040, 5544400, 2003, 0, '2024-01-31 10:00:00');
insert into segment_details (code, segment_type, proprietario, status, numero_cav, source, id_master, dt_local)
    values ('S_MANY', 7, 2, 1, 15, 2, 2003, '2024-01-31 10:00:00');
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 0, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 1, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 2, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 3, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 4, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 5, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 6, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 7, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 8, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 9, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 10, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 11, 75, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 12, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 13, 40, 5);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_MANY', 14, 40, 5);
-- S_RETIRED: a project segment of a type no longer in the list, with an aerial laying and a
-- pipe count.
insert into segments (code, geom, xmin, ymin, xmax, ymax, id_master, created, dt_local)
    values ('S_RETIRED', '{"type":"MultiLineString","coordinates":[[[1262000.0,5544500.0],[1262040.0,5544500.0]]]}',
    1262000, 5544500, 1262040, 5544500, 2004, 0, '2024-01-31 10:00:00');
insert into segment_details (code, segment_type, proprietario, status, numero_cav, posa_area, fl_tecnologica,
    source, id_master, dt_local)
    values ('S_RETIRED', 99, 1, 1, 3, 2, 1, 0, 2004, '2024-01-31 10:00:00');
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_RETIRED', 0, 40, 0);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_RETIRED', 1, 40, 0);
insert into segment_pipes (code, pipe, diameter_cm, occupation) values ('S_RETIRED', 2, 40, 0);

-- Points of interest; the local times are the database's own ("yyyy-MM-dd HH:mm:ss").
insert into poi (code, descr, dt_local, geom, xmin, ymin, xmax, ymax)
    values ('ab_P1', 'Cabina', '2024-03-05 10:00:00',
    '{"type":"Point","coordinates":[1262500.000,5544700.000]}', 1262500, 5544700, 1262500, 5544700);
insert into poi (code, descr, dt_local, geom, xmin, ymin, xmax, ymax)
    values ('ab_P2', '', '2024-03-06 11:30:00',
    '{"type":"Point","coordinates":[1262600.000,5544800.000]}', 1262600, 5544800, 1262600, 5544800);
