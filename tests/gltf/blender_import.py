"""Imports each .glb of a list ("FRAMES FPS ANIMATED PATH" a line, as frame_sweep.sh writes it) with
Blender's own glTF importer, the scene's rate set to the document's first, and checks what lands:
the import finishes, each bone's four rotation curves hold the same keys, and every curve's last
key lies on the frame count. Prints one line per failure and then "blender: N passed, N failed".
usage: blender -b --factory-startup -P blender_import.py -- LIST"""
import re
import sys

import bpy
import numpy

# Blender 3.4's importer still names numpy.bool, which numpy 1.24 removed.
if "bool" not in vars(numpy):
    numpy.bool = bool


def clear_scene():
    """Removes everything an earlier import left."""
    for collection in (bpy.data.objects, bpy.data.armatures, bpy.data.meshes, bpy.data.actions,
                       bpy.data.materials):
        for item in list(collection):
            collection.remove(item)


def problems_of(path, frames, fps):
    """What is wrong with the import of one document; empty when nothing is."""
    clear_scene()
    bpy.context.scene.render.fps = fps
    bpy.context.scene.render.fps_base = 1
    try:
        if bpy.ops.import_scene.gltf(filepath=path) != {"FINISHED"}:
            return ["the import did not finish"]
    except Exception as error:  # pylint: disable=broad-except
        named = [line.strip() for line in str(error).splitlines()
                 if re.match(r"^\s*[A-Za-z_.]*(Error|Exception|error)\b", line)]
        return [f"the import failed: {(named or [str(error).strip()])[-1]}"]
    problems = []
    for action in bpy.data.actions:
        keys_of_bone = {}
        for curve in action.fcurves:
            keys = len(curve.keyframe_points)
            keys_of_bone.setdefault(curve.data_path, set()).add(keys)
            end = curve.keyframe_points[-1].co[0] if keys else None
            if end is None or abs(end - frames) > 1e-3:
                problems.append(f"{action.name}: {curve.data_path} ends at frame {end}")
                break
        problems += [f"{action.name}: {path_} has curves of {sorted(counts)} keys"
                     for path_, counts in keys_of_bone.items() if len(counts) != 1]
    return problems


def main():
    listing = sys.argv[sys.argv.index("--") + 1]
    passed = failed = 0
    with open(listing, encoding="utf-8") as lines:
        for line in lines:
            frames, fps, _, path = line.rstrip("\n").split(" ", 3)
            if not path.endswith(".glb"):
                continue
            problems = problems_of(path, int(frames), int(fps))
            if problems:
                failed += 1
                # The importer's own output may end without a line break.
                print(f"\nblender: {path.rsplit('/', 1)[-1]}: {'; '.join(problems[:3])}")
            else:
                passed += 1
    print(f"\nblender: {passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


main()
