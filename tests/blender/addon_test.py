"""Installs the packed add-on into Blender, enables it and drives bpy.ops.wakegen.generate through
a table of cases, checking the scene against the document wakegen-cli writes for the same texts.
Run by tests/blender/blender_test.sh:
  blender -b --factory-startup -P tests/blender/addon_test.py -- ADDON.zip WAKEGEN-CLI
Prints a line per failed check and ends with "blender: N passed, N failed"."""
import json
import math
import os
import re
import struct
import subprocess
import sys
import tempfile

import bpy
import mathutils

package, cli = sys.argv[sys.argv.index("--") + 1:][:2]
passed = 0
failed = 0

# The options of the operator's texts and switches (the test's own table: the add-on builds its
# arguments from the generator's headers).
OPTIONS = {"spine_divisions": "--spine-divisions", "spine_length": "--spine-length",
           "thread_divisions": "--thread-divisions", "thread_length": "--thread-length",
           "speed": "--speed", "frames": "--frames", "fps": "--fps", "loop": "--loop",
           "upright": "--upright", "mesh": "--mesh"}
# Blender's Z-up scene from glTF's Y-up one, as the importer turns it.
Y_UP_TO_Z_UP = mathutils.Matrix.Rotation(math.pi / 2, 4, "X")
# Single floats through the importer and back: radians and frames.
ANGLE_TOLERANCE = 1e-4
FRAME_TOLERANCE = 1e-3


def check(case, what, ok, detail=""):
    global passed, failed
    if ok:
        passed += 1
    else:
        failed += 1
        print(f"blender: FAIL {case}: {what} {detail}")


def cli_arguments(settings, first_bone):
    """wakegen-cli's arguments for the operator's settings, frames left out when empty."""
    arguments = ["--format=glb", f"--first-bone={first_bone}"]
    for name, value in settings.items():
        if isinstance(value, bool):
            arguments += [OPTIONS[name]] if value and name != "mesh" else []
        elif value != "":
            arguments.append(f"{OPTIONS[name]}={value}")
    return arguments


def run_cli(arguments):
    return subprocess.run([cli, *arguments], capture_output=True, text=True, check=False)


def document(settings, first_bone, folder):
    """The summary and the glTF (JSON, binary chunk) of what the settings make."""
    arguments = cli_arguments(settings, first_bone)
    if settings.get("frames", "") == "":
        offer = json.loads(run_cli(["--summary", "--json", *arguments]).stdout)
        arguments.append(f"--frames={offer.get('least_loop_period', offer['last_key_frame'])}")
    summary = json.loads(run_cli(["--summary", "--json", *arguments]).stdout)
    path = os.path.join(folder, "wake.glb")
    assert run_cli([*arguments, f"--output={path}"]).returncode == 0
    data = open(path, "rb").read()
    json_length = struct.unpack_from("<I", data, 12)[0]
    gltf = json.loads(data[20:20 + json_length])
    binary = data[20 + json_length + 8:]
    return summary, gltf, binary


def accessor(gltf, binary, index):
    """The floats of an accessor, in tuples of its type's size."""
    item = gltf["accessors"][index]
    view = gltf["bufferViews"][item["bufferView"]]
    size = {"SCALAR": 1, "VEC3": 3, "VEC4": 4, "MAT4": 16}[item["type"]]
    start = view.get("byteOffset", 0) + item.get("byteOffset", 0)
    stride = view.get("byteStride", 4 * size)
    return [struct.unpack_from(f"<{size}f", binary, start + i * stride)
            for i in range(item["count"])]


def node_matrix(node):
    if "matrix" in node:
        return mathutils.Matrix([node["matrix"][i::4] for i in range(4)])
    x, y, z, w = node.get("rotation", (0, 0, 0, 1))
    return mathutils.Matrix.LocRotScale(mathutils.Vector(node.get("translation", (0, 0, 0))),
                                        mathutils.Quaternion((w, x, y, z)),
                                        mathutils.Vector(node.get("scale", (1, 1, 1))))


def rest_worlds(gltf):
    """Each node's world matrix at rest, and its parent."""
    parents = {child: index for index, node in enumerate(gltf["nodes"])
               for child in node.get("children", ())}
    worlds = {}

    def world(index):
        if index not in worlds:
            local = node_matrix(gltf["nodes"][index])
            worlds[index] = world(parents[index]) @ local if index in parents else local
        return worlds[index]

    for index in range(len(gltf["nodes"])):
        world(index)
    return worlds, parents


def reset_scene():
    """An empty scene at a rate and range the add-on must change."""
    for collection in (bpy.data.objects, bpy.data.actions, bpy.data.armatures, bpy.data.meshes,
                       bpy.data.materials):
        for block in list(collection):
            collection.remove(block)
    scene = bpy.context.scene
    scene.render.fps, scene.render.fps_base = 50, 1.001
    scene.frame_start, scene.frame_end = 1, 250
    scene.pop("wakegen_next_bone", None)


def contents():
    return {name: len(getattr(bpy.data, name))
            for name in ("objects", "actions", "armatures", "meshes")}


def check_pose_keys(case, armature, gltf, binary, fps):
    """The action's keys are the document's: at each key's frame, the bone's rotation against
    its parent is the key's, within a single float's precision."""
    scene = bpy.context.scene
    worlds, parents = rest_worlds(gltf)
    joints = set(gltf["skins"][0]["joints"])
    names = {index: gltf["nodes"][index].get("name") for index in joints}
    by_frame = {}
    key_frames_ok = True
    for channel in gltf["animations"][0]["channels"]:
        node = channel["target"]["node"]
        sampler = gltf["animations"][0]["samplers"][channel["sampler"]]
        times = [t for (t,) in accessor(gltf, binary, sampler["input"])]
        values = accessor(gltf, binary, sampler["output"])
        path = f'pose.bones["{names[node]}"].rotation_quaternion'
        curves = [curve for curve in armature.animation_data.action.fcurves
                  if curve.data_path == path]
        for curve in curves:
            frames = [point.co.x for point in curve.keyframe_points]
            key_frames_ok &= len(frames) == len(times) and all(
                abs(frame - t * fps) < FRAME_TOLERANCE for frame, t in zip(frames, times))
        key_frames_ok &= len(curves) == 4
        for t, (x, y, z, w) in zip(times, values):
            key = mathutils.Quaternion((w, x, y, z))
            by_frame.setdefault(round(t * fps), []).append((node, key))
    check(case, "key frames", key_frames_ok, "differ from the document's times")
    rests = {index: armature.matrix_world @ armature.data.bones[names[index]].matrix_local
             for index in joints}

    def posed_world(index):
        """The node's world matrix in the document's frame, from the posed bone."""
        if index not in joints:
            return worlds[index]
        bone = armature.pose.bones[names[index]]
        # Blender's bone = Y_UP_TO_Z_UP @ the node @ a fixed turn of the bone, found at rest.
        world = armature.matrix_world @ bone.matrix
        return (Y_UP_TO_Z_UP.inverted() @ world @ rests[index].inverted() @ Y_UP_TO_Z_UP @
                worlds[index])

    worst = 0.0
    for frame, keys in sorted(by_frame.items()):
        scene.frame_set(frame)
        for node, key in keys:
            local = posed_world(parents[node]).inverted() @ posed_world(node)
            angle = local.to_quaternion().rotation_difference(key).angle
            worst = max(worst, min(angle, 2 * math.pi - angle))  # q and -q: one rotation
    check(case, "key angles", worst < ANGLE_TOLERANCE, f"differ by up to {worst} rad")


def poses(armature):
    return [bone.matrix.copy() for bone in armature.pose.bones]


def check_wake(case, settings, first_bone, before, folder):
    """The scene holds the wake of the document the settings make."""
    summary, gltf, binary = document(settings, first_bone, folder)
    scene = bpy.context.scene
    fps = settings.get("fps", 24)
    loop = settings.get("loop", False)
    mesh = settings.get("mesh", True)
    added = [obj for obj in bpy.data.objects if obj.name not in before]
    armatures = [obj for obj in added if obj.type == "ARMATURE"]
    surfaces = [obj for obj in added if obj.type == "MESH"]
    check(case, "objects added", len(armatures) == 1 and len(surfaces) == int(mesh),
          f"{[obj.name for obj in added]}")
    if len(armatures) != 1:
        return
    armature = armatures[0]
    check(case, "named after the wake",
          f"{summary['first_bone']}-{summary['last_bone']}" in armature.name and
          all(obj.name.startswith(armature.name) for obj in surfaces), armature.name)
    check(case, "selected", set(bpy.context.selected_objects) == {armature, *surfaces} and
          bpy.context.view_layer.objects.active == armature)
    joints = [gltf["nodes"][index]["name"] for index in gltf["skins"][0]["joints"]]
    check(case, "bones", len(armature.data.bones) == summary["joints"] and
          sorted(bone.name for bone in armature.data.bones) == sorted(joints),
          f"{len(armature.data.bones)} bones, the summary's joints {summary['joints']}")
    check(case, "rate", (scene.render.fps, scene.render.fps_base) == (fps, 1.0),
          f"{scene.render.fps}/{scene.render.fps_base}")
    clip_end = max(max(gltf["accessors"][sampler["input"]]["max"])
                   for sampler in gltf["animations"][0]["samplers"]) * fps
    check(case, "clip ends on a frame", abs(clip_end - round(clip_end)) < FRAME_TOLERANCE)
    clip_end = round(clip_end)
    check(case, "range", (scene.frame_start, scene.frame_end) == (0, clip_end - loop),
          f"{scene.frame_start}-{scene.frame_end}, the clip 0-{clip_end}")
    action = armature.animation_data.action
    check(case, "action kept", action is not None and action.use_fake_user)
    for surface in surfaces:
        check(case, "smooth", all(polygon.use_smooth for polygon in surface.data.polygons))
    check_pose_keys(case, armature, gltf, binary, fps)
    if loop:
        scene.frame_set(0)
        first = poses(armature)
        scene.frame_set(clip_end)
        worst = max(max(abs(a - b) for row_a, row_b in zip(m, n) for a, b in zip(row_a, row_b))
                    for m, n in zip(first, poses(armature)))
        check(case, "loop's last pose is its first", worst < 1e-4, f"differ by {worst}")
    return summary


def check_failure(case, settings, before_contents, expected=None):
    """The generator's own message (or the one expected) is reported, and the scene is as it
    was."""
    scene = bpy.context.scene
    if expected is None:
        expected = run_cli([*cli_arguments(settings, 0), "--summary"]).stderr.splitlines()[0]
    try:
        outcome = bpy.ops.wakegen.generate(**settings)
        message = ""
    except RuntimeError as error:  # Blender raises an operator's error report in the caller
        outcome, message = {"CANCELLED"}, str(error)
    check(case, "cancelled", outcome == {"CANCELLED"}, f"{outcome}")
    check(case, "message", expected in message, f"{message!r}, not {expected!r}")
    check(case, "nothing added", contents() == before_contents, f"{contents()}")
    check(case, "rate and numbering kept",
          scene.render.fps == 50 and abs(scene.render.fps_base - 1.001) < 1e-6 and
          "wakegen_next_bone" not in scene)


# name, the runs' settings (one wake each), or a failure's settings (and its message where the
# generator's --summary of the same settings gives none)
CASES = [
    ("defaults", [{}]),
    ("loop", [{"loop": True}]),
    ("upright", [{"upright": True, "frames": "30"}]),
    ("no mesh", [{"mesh": False}]),
    ("30 fps", [{"fps": 30, "frames": "60"}]),
    ("small loop at 25 fps", [{"spine_divisions": "3", "spine_length": "2",
                               "thread_divisions": "2", "speed": "2", "loop": True,
                               "fps": 25}]),
    ("frames past the last key", [{"frames": "100"}]),
    # A loop's least period here is 21 frames (one frame short fails, below).
    ("the shortest loop", [{"loop": True, "frames": "21"}]),
    # The highest rate a Blender scene keeps.
    ("32767 fps", [{"fps": 32767, "frames": "10"}]),
    ("a second wake numbers on", [{}, {"loop": True}]),
    # The importer recurses once a level of the node tree: deeper than Python's limit of 1 000.
    ("a spine of 1 501 bones", [{"spine_divisions": "1500", "spine_length": "1",
                                 "thread_divisions": "1"}]),
]
FAILURES = [
    ("bad text", {"spine_divisions": "abc"}),
    ("a text like an option", {"spine_length": "-5"}),
    ("loop too short", {"loop": True, "frames": "5"}),
    ("loop one frame short", {"loop": True, "frames": "20"}),
    # No wave sets a key: the frame prompt offers nothing, and an empty answer is the window's.
    ("nothing to offer", {"thread_divisions": "0"}, 'the frame count: "" is not a number'),
]


def check_programs(installed):
    """The program for each system, and one that is not wakegen-cli refused by its --version."""
    generator = sys.modules["wakegen.generator"]
    shipped = {}
    real_platform = sys.platform
    try:
        for platform in ("linux", "win32", "darwin"):
            sys.platform = platform
            shipped[platform] = generator.shipped_program()
    finally:
        sys.platform = real_platform
    check("programs", "Linux's", shipped["linux"] == os.path.join(
        installed, "bin", "linux", "wakegen-cli"), shipped["linux"])
    # The zip carries the .exe only when the windows preset was built.
    check("programs", "Windows'", shipped["win32"] == os.path.join(
        installed, "bin", "windows", "wakegen-cli.exe"), shipped["win32"])
    print(f"blender: the zip carries wakegen-cli.exe: {os.path.isfile(shipped['win32'])}")
    check("programs", "none for macOS", shipped["darwin"] is None)
    preferences = bpy.context.preferences.addons["wakegen"].preferences
    folder = tempfile.mkdtemp()
    # wakegen-cli but for its document, cut short: the importer fails on it.
    truncating = os.path.join(folder, "truncating-cli")
    with open(truncating, "w") as script:
        script.write(f"""#!/bin/sh
for argument in "$@"; do
  case "$argument" in --version|--summary) exec '{cli}' "$@" ;; esac
done
for argument in "$@"; do
  case "$argument" in --output=*) printf glTF12345 >"${{argument#--output=}}" ;; esac
done
""")
    os.chmod(truncating, 0o755)
    for case, path, message in (("not wakegen-cli", "/bin/echo", "/bin/echo is not wakegen-cli"),
                                ("no such program", "/nonexistent/wakegen-cli",
                                 "/nonexistent/wakegen-cli (the add-on's preferences) is not"),
                                ("a document cut short", truncating,
                                 "Blender's glTF importer: struct.error: unpack_from")):
        preferences.program_path = path
        reset_scene()
        check_failure(case, {}, contents(), message)
    preferences.program_path = ""
    os.remove(truncating)
    os.rmdir(folder)


def check_summary_line():
    """The panel's summary line is wakegen-cli's, with the frame prompt's offer; a text that
    would fail shows the failure instead."""
    panel = sys.modules["wakegen.panel"]
    settings = bpy.context.scene.wakegen
    for case, texts in (("summary at the defaults", {}), ("summary of a loop", {"loop": True}),
                        ("summary with frames", {"frames": "30"}),
                        ("summary of a bad text", {"thread_length": "x"})):
        reset_scene()
        for name in ("loop", "frames", "thread_length"):
            settings.property_unset(name)
        for name, value in texts.items():
            setattr(settings, name, value)
        run = run_cli(["--summary", *cli_arguments(texts, 0)])
        offer = json.loads(run_cli(["--summary", "--json", *cli_arguments(
            {key: value for key, value in texts.items() if key != "frames"}, 0)]).stdout or "{}")
        lines, failed, offered = panel.summary_lines(bpy.context, settings)
        if run.returncode == 0:
            check(case, "lines", lines == run.stdout.strip().split("; ") and not failed,
                  f"{lines}")
            check(case, "offer", offered == offer.get("least_loop_period",
                                                      offer.get("last_key_frame")), offered)
        else:
            check(case, "failure", failed and run.stderr.splitlines()[0] in lines[0],
                  f"{lines}")
    for name in ("loop", "frames", "thread_length"):
        settings.property_unset(name)


def main():
    print(f"blender: {bpy.app.version_string}")
    bpy.ops.preferences.addon_install(filepath=os.path.abspath(package), overwrite=True)
    installed = os.path.join(bpy.utils.user_resource("SCRIPTS"), "addons", "wakegen")
    program = os.path.join(installed, "bin", "linux", "wakegen-cli")
    print(f"blender: unpacked with the run bit: {os.access(program, os.X_OK)}")
    bpy.ops.preferences.addon_enable(module="wakegen")
    # The texts the window shows, the defaults of the program the zip carries.
    help_text = run_cli(["--help"]).stdout
    properties = bpy.ops.wakegen.generate.get_rna_type().properties
    for name, option in OPTIONS.items():
        found = re.search(re.escape(option) + r" TEXT .*\(default (\S+)\)", help_text)
        if found:
            check("texts", f"{name}'s initial text", properties[name].default == found.group(1))
    check("texts", "the sixth field", properties["intensity"].name == "Intesity")
    # A higher rate would be cut to the scene's limit, and the keys with it.
    scene_fps = bpy.types.RenderSettings.bl_rna.properties["fps"]
    check("texts", "the rate's range is the scene's",
          (properties["fps"].hard_min, properties["fps"].hard_max) ==
          (scene_fps.hard_min, scene_fps.hard_max),
          f"{properties['fps'].hard_max}, the scene's {scene_fps.hard_max}")

    with tempfile.TemporaryDirectory() as folder:
        for case, runs in CASES:
            reset_scene()
            first_bone = 0
            for settings in runs:
                before = {obj.name for obj in bpy.data.objects}
                outcome = bpy.ops.wakegen.generate(**settings)
                check(case, "finished", outcome == {"FINISHED"}, f"{outcome}")
                summary = check_wake(case, settings, first_bone, before, folder)
                if summary is None:
                    break
                first_bone = summary["last_bone"] + 1
            check(case, "the program runs", os.access(program, os.X_OK))
        for case, settings, *expected in FAILURES:
            reset_scene()
            check_failure(case, settings, contents(), *expected)
        check_programs(installed)
        check_summary_line()
    print(f"blender: {passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


try:
    main()
except Exception:  # a fault of the test itself counts as a failure, with its trace
    import traceback

    traceback.print_exc()
    print(f"blender: {passed} passed, {failed + 1} failed")
    sys.exit(1)
