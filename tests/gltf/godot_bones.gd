# Prints the bone names of every Skeleton in the scenes Godot imported from the documents named
# after "--", one per line: the names as a script's find_bone would see them; and into the file
# GODOT_CLIPS_OUT names, a line "DOCUMENT ANIMATION loops|once" for every animation of them.
extends SceneTree

func _init():
	var out = File.new()
	out.open(OS.get_environment("GODOT_BONES_OUT"), File.WRITE)
	var clips = File.new()
	clips.open(OS.get_environment("GODOT_CLIPS_OUT"), File.WRITE)
	var documents = Array(OS.get_cmdline_args())
	for path in documents.slice(documents.find("--") + 1, documents.size() - 1):
		var scene = load("res://" + path)
		if scene == null:
			out.store_line("# " + path + " was not imported")
			continue
		var root = scene.instance()
		_put_bones(root, out)
		_put_clips(root, path, clips)
	out.close()
	clips.close()
	quit()

func _put_bones(node, out):
	if node is Skeleton:
		for bone in node.get_bone_count():
			out.store_line(node.get_bone_name(bone))
	for child in node.get_children():
		_put_bones(child, out)

func _put_clips(node, path, clips):
	if node is AnimationPlayer:
		for name in node.get_animation_list():
			var looping = "loops" if node.get_animation(name).loop else "once"
			clips.store_line(path + " " + name + " " + looping)
	for child in node.get_children():
		_put_clips(child, path, clips)
